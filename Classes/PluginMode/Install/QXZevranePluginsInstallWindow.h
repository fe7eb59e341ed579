#pragma once

#include "Classes/PluginMode/Install/QXSPluginsInstallWindow.h"

#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>

#include <array>

// The application's install window: its content fades in, the installer's checks start when
// it is built, and a check-mark stands just before the centred status text of every host
// whose plug-in is installed.
class QXZevranePluginsInstallWindow : public QXSPluginsInstallWindow {
public:
    static inline const QString kApplicationName = QStringLiteral("Zevrane 2018");
    static inline const QString kApplicationUUID = QStringLiteral("3A72C145-F4D3-498F-B93B-9D9B4E5D7E45");
    static constexpr int kFadeInMs = 200;

    // With the creation values (application name, plug-in application name, UUID).
    explicit QXZevranePluginsInstallWindow(QWidget* parent = nullptr);

    void updatePhotoshopPluginInstallStatus() override;
    void updateLightroomPluginInstallStatus() override;
    void updateAperturePluginInstallStatus() override;
    void updateElementsPluginInstallStatus() override;
    QColor notInstalledTextColor() const override;
    QColor installedTextColor() const override;

    QLabel* installedIcon(QXSPluginsInstaller::Host host) const { return m_icons[host]; }
    // The icon's place relative to the centre of its status text: −(icon width + half the text).
    int installIconConstraint(QXSPluginsInstaller::Host host) const { return m_constraints[host]; }
    QPropertyAnimation* fadeIn() const { return m_fadeIn; }

protected:
    void awakeFromNib() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateIcon(QXSPluginsInstaller::Host host);
    void placeIcon(QXSPluginsInstaller::Host host);

    std::array<QPointer<QLabel>, 4> m_icons;
    std::array<int, 4> m_constraints = { 0, 0, 0, 0 };
    QPointer<QPropertyAnimation> m_fadeIn;
};
