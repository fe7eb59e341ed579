/*
 * Adds a fade-in and a check-mark beside each status text to the base window. awakeFromNib creates
 * the icons, shows the status known so far and starts the installer's background checks, whose
 * callbacks lead back to the per-host updates. Each update lets the base class set the text, then
 * measures that text to find the icon's offset from its centre. An event filter on the status
 * labels applies the stored offset again whenever the layout moves or resizes them.
 */
#include "Classes/PluginMode/Install/QXZevranePluginsInstallWindow.h"

#include "Frameworks/QXServices/QXServiceUtils.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

namespace {

constexpr int kIconSide = 14;

// The check-mark, drawn at twice the size so it stays sharp on a 2× screen.
QPixmap checkMark(const QColor& color)
{
    // The pixmap has 28 × 28 device pixels, but with a ratio of 2 the painter works in 14 × 14
    // logical units, which the coordinates below use. A new pixmap holds undefined pixels, so it
    // must be filled before drawing.
    QPixmap pixmap(kIconSide * 2, kIconSide * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(2.5, 7.5);
    tick.lineTo(5.5, 10.5);
    tick.lineTo(11.5, 3.5);
    painter.drawPath(tick);
    return pixmap;
}

} // namespace

QXZevranePluginsInstallWindow::QXZevranePluginsInstallWindow(QWidget* parent)
    : QXSPluginsInstallWindow(kApplicationName, QXServiceUtils::applicationName(), kApplicationUUID, parent)
{
}

void QXZevranePluginsInstallWindow::awakeFromNib()
{
    // The content fades in.
    auto* effect = new QGraphicsOpacityEffect(contentView());
    effect->setOpacity(0);
    // The content widget takes ownership of the effect, while the animation belongs to the window.
    // The opacity is already 0 here, so the content does not flash before the animation starts.
    contentView()->setGraphicsEffect(effect);
    m_fadeIn = new QPropertyAnimation(effect, "opacity", this);
    m_fadeIn->setStartValue(0.0);
    m_fadeIn->setEndValue(1.0);
    m_fadeIn->setDuration(kFadeInMs);
    m_fadeIn->start();

    for (const auto host : QXSPluginsInstaller::kHosts) {
        // The icon is a child of the row but is not added to a layout; placeIcon positions it by
        // hand. The icons must exist before the updates below, because updateIcon does nothing for
        // a host without one.
        auto* icon = new QLabel(row(host));
        icon->setPixmap(checkMark(installedTextColor()));
        icon->setFixedSize(kIconSide, kIconSide);
        icon->hide();
        m_icons[host] = icon;
        statusText(host)->installEventFilter(this);
    }
    updateUI();
    adjustInstallerStatus();
    auto& installer = pluginsInstaller();
    // The checks end later, when the window may already be gone, so their callbacks hold a guarded
    // pointer rather than a plain one.
    QPointer<QXZevranePluginsInstallWindow> self(this);
    const auto refresh = [self](QXSPluginsInstaller::Host host) {
        // The reported bool is ignored, since updateIcon reads the status the installer has
        // recorded.
        return whileAlive(self, [host](auto* self, bool) { self->updateInstallStatus(host); });
    };
    // This check and the four looks below may finish in any order; the installer's look numbers
    // decide which result stays.
    installer.checkAndUpdatePluginsAsync(whileAlive(self, [](auto* self) { self->adjustInstallerStatus(); }));
    installer.validatePhotoshopInstallStatusAsync(refresh(QXSPluginsInstaller::Photoshop));
    installer.validateLightroomInstallStatusAsync(refresh(QXSPluginsInstaller::Lightroom));
    installer.validateApertureInstallStatusAsync(refresh(QXSPluginsInstaller::Aperture));
    installer.validateElementsInstallStatusAsync(refresh(QXSPluginsInstaller::Elements));
}

void QXZevranePluginsInstallWindow::updatePhotoshopPluginInstallStatus()
{
    // The base call must come first: updateIcon measures the text it sets. The other three
    // overrides keep the same order.
    QXSPluginsInstallWindow::updatePhotoshopPluginInstallStatus();
    updateIcon(QXSPluginsInstaller::Photoshop);
}

void QXZevranePluginsInstallWindow::updateLightroomPluginInstallStatus()
{
    QXSPluginsInstallWindow::updateLightroomPluginInstallStatus();
    updateIcon(QXSPluginsInstaller::Lightroom);
}

void QXZevranePluginsInstallWindow::updateAperturePluginInstallStatus()
{
    QXSPluginsInstallWindow::updateAperturePluginInstallStatus();
    updateIcon(QXSPluginsInstaller::Aperture);
}

void QXZevranePluginsInstallWindow::updateElementsPluginInstallStatus()
{
    QXSPluginsInstallWindow::updateElementsPluginInstallStatus();
    updateIcon(QXSPluginsInstaller::Elements);
}

QColor QXZevranePluginsInstallWindow::notInstalledTextColor() const
{
    return QColor(140, 140, 140);
}

QColor QXZevranePluginsInstallWindow::installedTextColor() const
{
    // Equals RGB 0, 155, 149. The check-marks are painted in this colour once, when the icons are
    // created.
    return QColor::fromRgbF(0, 155 / 255.0, 149 / 255.0);
}

void QXZevranePluginsInstallWindow::updateIcon(QXSPluginsInstaller::Host host)
{
    QLabel* icon = m_icons[host];
    if (!icon)
        return;
    if (!pluginsInstaller().isInstalled(host)) {
        icon->hide();
        return;
    }
    const QLabel* status = statusText(host);
    if (!status)
        return;
    // Half the text plus the icon's width, negated, is the offset from the text's centre. A text
    // 100 wide and an icon 14 wide give −(14 + 50) = −64, so the icon ends exactly where the text
    // begins.
    const int half = status->fontMetrics().horizontalAdvance(status->text()) / 2;
    m_constraints[host] = -(icon->sizeHint().width() + half);
    placeIcon(host);
    icon->show();
}

void QXZevranePluginsInstallWindow::placeIcon(QXSPluginsInstaller::Host host)
{
    QLabel* icon = m_icons[host];
    const QLabel* status = statusText(host);
    if (!icon || !status)
        return;
    const QRect text = status->geometry();
    // The label may be wider than its text, so the offset counts from the label's middle. A label
    // at x 200, 300 wide, with offset −64 puts the icon at 200 + 150 − 64 = 286. Vertically, a 20
    // high label at y 10 puts it at 10 + (20 − 14) / 2 = 13.
    icon->move(text.x() + text.width() / 2 + m_constraints[host], text.y() + (text.height() - icon->height()) / 2);
}

bool QXZevranePluginsInstallWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The icon follows its status text wherever the row's layout puts it.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        for (const auto host : QXSPluginsInstaller::kHosts)
            if (statusText(host) == watched)
                placeIcon(host);
    // The event is only observed: it goes on to the base class, so the label still handles its own
    // move or resize.
    return QXSPluginsInstallWindow::eventFilter(watched, event);
}
