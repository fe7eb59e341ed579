#pragma once

#include "Classes/PluginMode/Install/QXSPluginsInstaller.h"

#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <array>
#include <functional>
#include <memory>

// The window that installs the host plug-ins: one row per host with its name, a centred
// status text and an Install button, over one installer. Subclasses colour the texts and
// add to the rows; the interface is built once, on the first start.
class QXSPluginsInstallWindow : public QDialog {
public:
    static inline const QString kInstalledText = QStringLiteral("Plug-in installed");
    static inline const QString kNotInstalledText = QStringLiteral("Plug-in not installed");
    static inline const QString kHostMissingText = QStringLiteral("%1 not found");
    static inline const QString kInstallTitle = QStringLiteral("Install");
    static inline const QString kWindowTitle = QStringLiteral("Install Plug-ins");

    QXSPluginsInstallWindow(const QString& applicationName, const QString& pluginAppName, const QString& applicationUUID,
        QWidget* parent = nullptr);
    ~QXSPluginsInstallWindow() override;

    QXSPluginsInstaller& pluginsInstaller() { return m_installer; }

    // Shows the window over a document window (window-modal); `completion` runs when it closes.
    void startForWindow(QWidget* window, std::function<void()> completion);
    // Brings outdated copies up to date without showing anything; `done` when the check ended.
    void chekAndReinstallPluginsIfNeedsForWindow(QWidget* window, std::function<void()> done = {});

    void updateUI();
    void adjustInstallerStatus();
    virtual void updatePhotoshopPluginInstallStatus() { updateStatus(QXSPluginsInstaller::Photoshop); }
    virtual void updateLightroomPluginInstallStatus() { updateStatus(QXSPluginsInstaller::Lightroom); }
    virtual void updateAperturePluginInstallStatus() { updateStatus(QXSPluginsInstaller::Aperture); }
    virtual void updateElementsPluginInstallStatus() { updateStatus(QXSPluginsInstaller::Elements); }
    virtual QColor notInstalledTextColor() const { return QColor(Qt::gray); }
    virtual QColor installedTextColor() const { return QColor(Qt::darkGreen); }

    QLabel* photoshopPluginInstallStatus() const { return statusText(QXSPluginsInstaller::Photoshop); }
    QLabel* lightRoomPluginInstallStatus() const { return statusText(QXSPluginsInstaller::Lightroom); }
    QLabel* aperturePluginInstallStatus() const { return statusText(QXSPluginsInstaller::Aperture); }
    QLabel* elementsInstallStatus() const { return statusText(QXSPluginsInstaller::Elements); }
    QLabel* statusText(QXSPluginsInstaller::Host host) const { return m_rows[host].status; }
    QPushButton* installButton(QXSPluginsInstaller::Host host) const { return m_rows[host].install; }
    // The row a subclass adds its own views to (the status text is centred in it).
    QWidget* row(QXSPluginsInstaller::Host host) const { return m_rows[host].row; }
    // Everything the window shows (the rows and the Close button).
    QWidget* contentView() const { return m_content; }
    // The per-host update by host.
    void updateInstallStatus(QXSPluginsInstaller::Host host);

protected:
    // Once, when the interface has been built (the first start).
    virtual void awakeFromNib() { }
    void updateStatus(QXSPluginsInstaller::Host host);

private:
    struct Row {
        QPointer<QWidget> row;
        QPointer<QLabel> status;
        QPointer<QPushButton> install;
    };
    void buildInterfaceIfNeeded();
    void installPressed(QXSPluginsInstaller::Host host);

    QXSPluginsInstaller m_installer;
    std::array<Row, 4> m_rows;
    QPointer<QWidget> m_content;
    bool m_built = false;
    std::function<void()> m_completion;
};
