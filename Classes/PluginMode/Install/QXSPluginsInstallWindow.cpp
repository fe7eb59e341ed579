/*
 * Shows one row per host with its plug-in's status and an install button, and can also update
 * outdated copies without showing anything. The widgets are built on first need, by startForWindow
 * or updateUI. updateInstallStatus picks the method for a host, and updateStatus turns the
 * installer's answers into text, colour and button state. After an installation, or a background
 * update while the rows exist, the status is read again.
 */
#include "Classes/PluginMode/Install/QXSPluginsInstallWindow.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Platform/UI/QXAlert.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}
} // namespace

QXSPluginsInstallWindow::QXSPluginsInstallWindow(
    const QString& applicationName, const QString& pluginAppName, const QString& applicationUUID, QWidget* parent)
    : QDialog(parent)
    , m_installer(applicationName, pluginAppName, applicationUUID)
{
    setWindowTitle(localized(kWindowTitle));
    // The exchange empties m_completion before the call, so a completion runs once, and one that
    // starts the window again does not lose the new completion it sets.
    connect(this, &QDialog::finished, this, [this] {
        if (auto completion = std::exchange(m_completion, nullptr))
            completion();
    });
}

QXSPluginsInstallWindow::~QXSPluginsInstallWindow() = default;

void QXSPluginsInstallWindow::buildInterfaceIfNeeded()
{
    // The flag is set before building, so a call back into this method from awakeFromNib does not
    // build a second time.
    if (std::exchange(m_built, true))
        return;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(this);
    outer->addWidget(m_content);
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    // The host names take one width, so the status texts line up.
    int nameWidth = 0;
    // Needs its own pass before the rows are made: widths of 60, 90 and 75 give 90, and each label
    // then gets a minimum of 98.
    for (const auto host : QXSPluginsInstaller::kHosts)
        nameWidth = std::max(nameWidth, fontMetrics().horizontalAdvance(QXSPluginsInstaller::hostName(host)));
    for (const auto host : QXSPluginsInstaller::kHosts) {
        Row& row = m_rows[host];
        row.row = new QWidget(m_content);
        auto* grid = new QGridLayout(row.row);
        grid->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLabel(QXSPluginsInstaller::hostName(host), row.row);
        name->setMinimumWidth(nameWidth + 8);
        row.status = new QLabel(row.row);
        row.status->setAlignment(Qt::AlignCenter);
        row.status->setMinimumWidth(220);
        row.install = new QPushButton(localized(kInstallTitle), row.row);
        connect(row.install, &QPushButton::clicked, this, [this, host] { installPressed(host); });
        grid->addWidget(name, 0, 0);
        grid->addWidget(row.status, 0, 1);
        grid->addWidget(row.install, 0, 2);
        grid->setColumnStretch(1, 1);
        layout->addWidget(row.row);
    }
    auto* close = new QPushButton(localized(QStringLiteral("Close")), m_content);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    awakeFromNib();
}

void QXSPluginsInstallWindow::startForWindow(QWidget* window, std::function<void()> completion)
{
    buildInterfaceIfNeeded();
    m_completion = std::move(completion);
    if (window) {
        // setParent without flags would turn the dialog into a plain child widget. It also hides
        // the window, and modality has to be set while it is hidden, so show() comes afterwards.
        setParent(window, windowFlags() | Qt::Dialog);
        setWindowModality(Qt::WindowModal);
    }
    show();
    raise();
}

void QXSPluginsInstallWindow::chekAndReinstallPluginsIfNeedsForWindow(QWidget* window, std::function<void()> done)
{
    Q_UNUSED(window); // nothing is shown: an outdated copy is simply brought up to date
    // The callback uses this window, so it must live until the update ends. done comes last
    // because it may delete the window.
    m_installer.checkAndUpdatePluginsAsync([this, done] {
        if (m_built)
            adjustInstallerStatus();
        if (done)
            done();
    });
}

void QXSPluginsInstallWindow::updateUI()
{
    buildInterfaceIfNeeded();
    // Fills just the rows that still have no text; adjustInstallerStatus reads them all again.
    for (const auto host : QXSPluginsInstaller::kHosts)
        if (m_rows[host].status && m_rows[host].status->text().isEmpty())
            updateInstallStatus(host);
}

void QXSPluginsInstallWindow::adjustInstallerStatus()
{
    for (const auto host : QXSPluginsInstaller::kHosts)
        updateInstallStatus(host);
}

void QXSPluginsInstallWindow::updateInstallStatus(QXSPluginsInstaller::Host host)
{
    switch (host) {
    case QXSPluginsInstaller::Photoshop: updatePhotoshopPluginInstallStatus(); break;
    case QXSPluginsInstaller::Lightroom: updateLightroomPluginInstallStatus(); break;
    case QXSPluginsInstaller::Aperture: updateAperturePluginInstallStatus(); break;
    case QXSPluginsInstaller::Elements: updateElementsPluginInstallStatus(); break;
    }
}

void QXSPluginsInstallWindow::updateStatus(QXSPluginsInstaller::Host host)
{
    Row& row = m_rows[host];
    // Before the interface is built there is no label to fill.
    if (!row.status)
        return;
    const auto location = QXSPluginsInstaller::locationOf(host);
    const bool installed = m_installer.isInstalled(host);
    QString text = localized(installed ? kInstalledText : kNotInstalledText);
    // A missing host folder outranks both other texts, whatever isInstalled answered.
    if (location.folder.isEmpty())
        text = localized(kHostMissingText).arg(location.hostName);
    row.status->setText(text);
    QPalette palette = row.status->palette();
    palette.setColor(QPalette::WindowText, installed ? installedTextColor() : notInstalledTextColor());
    row.status->setPalette(palette);
    // With the host present but an empty source, the row says not installed and the button stays
    // off.
    row.install->setEnabled(!installed && !location.folder.isEmpty() && !location.source.isEmpty());
}

void QXSPluginsInstallWindow::installPressed(QXSPluginsInstaller::Host host)
{
    QXError error;
    if (!m_installer.installNow(host, &error))
        QXAlert::beginSheetModalForWindow(this, localized(QStringLiteral("The plug-in could not be installed.")),
            error.localizedDescription(), { localized(QStringLiteral("OK")) });
    // Runs after a failure too, so the row follows the installer's state and not the press of the
    // button.
    updateInstallStatus(host);
}
