/*
 * Runs messages from local TCP connections against the current document and sends editor modes
 * back. create() builds the controller together with its server, which then calls the serverDid...
 * methods. serverDidReceiveString() turns each message into a QXPluginCommand and runs it on the
 * reaction handler that m_delegate names, so without a delegate incoming messages are dropped.
 * updateMode() goes the other way, to the accepted connections. Apart from the link,
 * installLoupedeckPlugin() copies plug-in files and then has the host program restarted with its
 * layouts cleared.
 */
#include "Classes/Companions/Console/QXKeyboardPluginController.h"

#include "Classes/Companions/Console/QXConsoleResources.h"
#include "Classes/Companions/Console/QXKeyboardConfiguration.h"
#include "Classes/Companions/Console/QXPluginCommand.h"
#include "Classes/Companions/Console/QXPluginModeModel.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXDispatch.h"
#include "Platform/UI/QXWorkspace.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <mutex>

#include <csignal>

QXKeyboardPluginController* QXKeyboardPluginController::sharedKeyboardPluginController()
{
    static std::once_flag once;
    static QXKeyboardPluginController* shared = nullptr;
    // Runs once per process: if create() returns nullptr because the port is 0, later calls return
    // nullptr as well and do not try again.
    std::call_once(once, [] {
        std::unique_ptr<QXKeyboardPluginController> made = create(QXKeyboardConfiguration::configuration(),
            qxconsole::resourceDictionary(QXPluginModeModel::ResourceName), QXPluginCommand::commandTable());
        shared = made.get();
        // Ownership moves to the installed shared_ptr; the static pointer only observes the
        // controller and does not keep it alive.
        if (made)
            QXKeyboardPluginControllerProtocol::install(std::shared_ptr<QXKeyboardPluginController>(made.release()));
    });
    return shared;
}

std::unique_ptr<QXKeyboardPluginController> QXKeyboardPluginController::create(
    const QVariantMap& configuration, const QVariantMap& modeNames, const QVariantMap& commandTable)
{
    if (!QXKeyboardConfiguration::isPluginEnable(configuration))
        return nullptr;
    std::unique_ptr<QXKeyboardPluginController> controller(new QXKeyboardPluginController(modeNames, commandTable));
    controller->m_tcpServer = std::make_unique<QXTCPServer>(QXKeyboardConfiguration::serviceType(configuration),
        QXKeyboardConfiguration::serviceName(configuration), QXKeyboardConfiguration::serviceDomain(configuration),
        QXKeyboardConfiguration::port(configuration));
    // The delegate must be set before start(), which reports a failed listen to it at once. The
    // controller is returned even then, with the failure logged.
    controller->m_tcpServer->setDelegate(controller.get());
    controller->m_tcpServer->start();
    return controller;
}

QXKeyboardPluginController::QXKeyboardPluginController(const QVariantMap& modeNames, const QVariantMap& commandTable)
    : m_modeNames(modeNames), m_commandTable(commandTable)
{
}

void QXKeyboardPluginController::updateMode(quint64 mode)
{
    // A mode without a console name sends nothing, so the console keeps what it last received.
    // sendData() adds the message terminator itself.
    if (const auto model = QXPluginModeModel::pluginModeFromModeType(mode, m_modeNames))
        m_tcpServer->sendData(model->jsonData());
}

void QXKeyboardPluginController::serverDidConnect(QXTCPServer&, QTcpSocket*)
{
    if (!m_delegate)
        return;
    // The delegate may have no mode to report, and then the new connection hears nothing until the
    // next updateMode().
    const auto mode = m_delegate->currentModeForPluginController(*this);
    if (!mode)
        return;
    // The mode as it was on connecting, once the console had time to listen.
    qxdispatch::afterMs(
        ConnectModeDelayMs, whileAlive(this, [mode = *mode](auto* self) { self->updateMode(mode); }));
}

void QXKeyboardPluginController::serverDidReceiveString(QXTCPServer&, const QString& text, QTcpSocket*)
{
    // With no document to act on, the whole text is dropped, not kept for later.
    if (!m_delegate || !m_delegate->currentReactionForPluginController(*this))
        return;
    QString trimmed = text;
    // Matches any single character of the terminator, so even part of one is stripped from either
    // end, while split() below cuts only at the full sequence.
    const auto isTerminatorCharacter = [](QChar c) { return QXTCPDefaultMessageTerminator.contains(c); };
    while (!trimmed.isEmpty() && isTerminatorCharacter(trimmed.front()))
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && isTerminatorCharacter(trimmed.back()))
        trimmed.chop(1);
    for (const QString& piece : trimmed.split(QXTCPDefaultMessageTerminator, Qt::SkipEmptyParts)) {
        // Asked again for every piece: an earlier one may have changed the document.
        const auto reaction = m_delegate->currentReactionForPluginController(*this);
        // A piece that is not a JSON object is skipped and the following ones still run. If the
        // reaction has gone by now, the command is parsed but does nothing when executed.
        if (const auto command
            = QXPluginCommand::commandFromJSON(piece, reaction ? *reaction : nullptr, m_commandTable))
            command->executeCommand();
    }
}

void QXKeyboardPluginController::serverDidFailWithError(QXTCPServer&, const QXError& error)
{
    QXLOG(ServerFailureFormat.arg(error.localizedDescription()));
}

QString QXKeyboardPluginController::loupedeckPluginsDirectoryPath()
{
    return QDir::home().filePath(PluginsFolder);
}

void QXKeyboardPluginController::installLoupedeckPlugin()
{
    const QString resources = QXBundle::appBundle().resourcePath();
    const QStringList files = QDir(resources).entryList({ QStringLiteral("*.") + PluginResourceType }, QDir::Files);
    // Both are checked before anything is written, so a machine without the console software gets
    // no folder.
    if (files.isEmpty() || loupedeckApplicationPath().isEmpty())
        return;
    const QString folder = loupedeckPluginsDirectoryPath();
    if (!QDir().mkpath(folder)) {
        QXLOG(QStringLiteral("Error Create directory for Loupedeck Plugins : %1").arg(folder));
        return;
    }
    for (const QString& name : files) {
        const QString source = QDir(resources).filePath(name);
        const QString target = QDir(folder).filePath(name);
        // QFile::copy() does not overwrite, so an earlier copy of the plug-in has to go first.
        QFile::remove(target);
        // One failed copy is logged and does not stop the other files or the restart.
        if (!QFile::copy(source, target))
            QXLOG(QStringLiteral("Error Copy plugin %1 : %2").arg(source, target));
    }
    restartLoupedeckWithResetLayouts();
}

QString QXKeyboardPluginController::loupedeckApplicationPath()
{
    // Searches the directories in PATH and gives an empty string when none holds the program.
    return QStandardPaths::findExecutable(HostExecutableName);
}

void QXKeyboardPluginController::restartLoupedeckWithResetLayouts()
{
    const QString host = loupedeckApplicationPath();
    if (host.isEmpty())
        return;
    // Listed before the relaunch, so the process to be stopped cannot be the new one.
    const QList<qint64> running = QXWorkspace::runningProcessesOfExecutable(host);
    clearPluginLayouts();
    // SIGTERM lets the program shut down by itself. If none was running, the launch below still
    // takes place.
    if (!running.isEmpty())
        ::kill(pid_t(running.first()), SIGTERM);
    // Time for the old console to let go of its plug-ins before the new one loads them.
    qxdispatch::afterMs(RestartDelayMs, whileAlive(this, [host](auto*) {
        if (!QProcess::startDetached(host, {}))
            QXLOG(QStringLiteral("Error Launch %1").arg(host));
    }));
}

void QXKeyboardPluginController::clearPluginLayouts()
{
    const QString shipped = QXBundle::appBundle().pathForResource(LayoutsResourceFolder);
    if (shipped.isEmpty())
        return;
    // Layouts sits beside the Plugins folder, so the path resolves to
    // .local/share/Loupedeck/Layouts under the home directory.
    const QDir layouts(QDir(loupedeckPluginsDirectoryPath()).filePath(QStringLiteral("../") + LayoutsFolderName));
    // The names come from the shipped folder, not from the target, so layouts with other names are
    // left alone.
    for (const QString& name : QDir(shipped).entryList(QDir::Files)) {
        // Only a plain file of that very name: never a folder, never through a link.
        const QFileInfo entry(layouts.filePath(name));
        // isFile() is also true for a link that points to a file, hence the second test.
        if (entry.isFile() && !entry.isSymLink())
            QFile::remove(entry.filePath());
    }
}
