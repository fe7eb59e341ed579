#pragma once

#include "Classes/Companions/Console/QXTCPServer.h"
#include "Frameworks/QXServices/UI/Common/Neighbours/QXKeyboardPluginController.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <memory>

// The console link: a TCP service on this machine whose messages run the current
// document's commands and dial changes, and which tells the console each mode the
// editor enters. On or off for the whole process, as its configuration says.
class QXKeyboardPluginController : public QObject,
                                   public QXKeyboardPluginControllerProtocol,
                                   public QXTCPServerDelegate {
public:
    static constexpr int ConnectModeDelayMs = 100;
    static inline const QString ServerFailureFormat = QStringLiteral("Server didFailWithError : %1");
    static inline const QString PluginsFolder = QStringLiteral(".local/share/Loupedeck/Plugins");
    static inline const QString LayoutsFolderName = QStringLiteral("Layouts");
    // The console's files we ship, in the resources.
    static inline const QString PluginResourceType = QStringLiteral("dll");
    static inline const QString LayoutsResourceFolder = QStringLiteral("LoupedeckLayouts");
    // The console software's program, looked for on the search path.
    static inline const QString HostExecutableName = QStringLiteral("Loupedeck");
    static constexpr int RestartDelayMs = 1000;

    // Made at the first call from the shipped configuration and installed as the
    // shell's console link; nullptr when the link is off.
    static QXKeyboardPluginController* sharedKeyboardPluginController();
    // A controller over these lists, its server started; nullptr when the port is 0.
    static std::unique_ptr<QXKeyboardPluginController> create(
        const QVariantMap& configuration, const QVariantMap& modeNames, const QVariantMap& commandTable);

    void setDelegate(QXKeyboardPluginControllerDelegate* delegate) override { m_delegate = delegate; }
    QXKeyboardPluginControllerDelegate* delegate() const { return m_delegate; }
    void updateMode(quint64 mode) override;
    QXTCPServer* tcpServer() const { return m_tcpServer.get(); }

    // QXTCPServerDelegate
    void serverDidConnect(QXTCPServer& server, QTcpSocket* connection) override;
    void serverDidReceiveString(QXTCPServer& server, const QString& text, QTcpSocket* connection) override;
    void serverDidFailWithError(QXTCPServer& server, const QXError& error) override;

    // The console's plug-in files copied into its plug-ins folder, then the console
    // restarted; nothing when the console software is not installed.
    void installLoupedeckPlugin();
    static QString loupedeckPluginsDirectoryPath();
    // The console software's program, or empty when it is not installed.
    static QString loupedeckApplicationPath();
    // Removes the layout files we ship, by their exact names, and nothing else.
    void clearPluginLayouts();
    // Our layouts cleared, the running console (this user's, the first by pid) asked to quit
    // and the console started again a second later, so it loads the plug-in anew.
    void restartLoupedeckWithResetLayouts();

private:
    QXKeyboardPluginController(const QVariantMap& modeNames, const QVariantMap& commandTable);

    QXKeyboardPluginControllerDelegate* m_delegate = nullptr;
    std::unique_ptr<QXTCPServer> m_tcpServer;
    QVariantMap m_modeNames;
    QVariantMap m_commandTable;
};
