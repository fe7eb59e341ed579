/*
 * Finds the editor, checks its identity and starts it. Lookups go through executableAtURL, which
 * accepts either a program or the folder holding it and answers an empty string for anything
 * unusable; the other methods pass that emptiness on as not found. Launching checks only that
 * there is an executable, so the identity check is up to the caller.
 */
#include "Companions/Zevrane2018Bridge/QXLauncher.h"

#include "Frameworks/QXServices/QXLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// The launcher's own folder without an application object: it runs without one.
QString ownFolder()
{
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return self.symLinkTarget().isEmpty() ? QString() : QFileInfo(self.symLinkTarget()).absolutePath();
}

} // namespace

QString QXLauncher::targetedAppURL()
{
    // A configured editor is the only one looked at: it was configured for a reason.
    QString candidate = qEnvironmentVariable(ApplicationEnvironmentKey);
    if (candidate.isEmpty() && !ownFolder().isEmpty())
        candidate = QDir(ownFolder()).filePath(ExecutableName);
    // Answers the candidate as given, maybe a folder, and only if a program can be run from it.
    return executableAtURL(candidate).isEmpty() ? QString() : candidate;
}

QString QXLauncher::executableAtURL(const QString& url)
{
    if (url.isEmpty())
        return {};
    QFileInfo info(url);
    if (info.isDir())
        info = QFileInfo(QDir(url).filePath(ExecutableName));
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

QString QXLauncher::bundleIdentifierAtURL(const QString& url)
{
    const QString executable = executableAtURL(url);
    if (executable.isEmpty())
        return {};
    // The identity is read from a file next to the executable, whichever form the url had.
    QFile identity(QFileInfo(executable).dir().filePath(IdentityFileName));
    if (!identity.open(QIODevice::ReadOnly))
        return {};
    // The read is bounded, and trimming lets the file end in a newline.
    return QString::fromUtf8(identity.read(4096)).trimmed();
}

bool QXLauncher::isTargetedApplication(const QString& url)
{
    const QString identifier = bundleIdentifierAtURL(url);
    // A missing or blank identity file never matches, whatever the expected id is.
    return !identifier.isEmpty() && identifier.compare(targetedAppId(), Qt::CaseInsensitive) == 0;
}

bool QXLauncher::launchApplicationAtURL(
    const QString& url, const QStringList& arguments, bool waitUntilFinish, bool silent)
{
    const QString executable = executableAtURL(url);
    QProcess process;
    process.setProgram(executable);
    process.setArguments(arguments);
    if (executable.isEmpty()) {
        QXLOG(LaunchErrorFormat.arg(QStringLiteral("%1 is not installed").arg(ApplicationName)));
        return false;
    }
    if (!waitUntilFinish) {
        // Its own process, left running when the launcher ends.
        if (!process.startDetached()) {
            QXLOG(LaunchErrorFormat.arg(process.errorString()));
            return false;
        }
        return true;
    }
    // Waited on: a child that shares our streams (the silent road's caller reads them).
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // A silent run hands our input on to the child. Otherwise the child gets a pipe, closed once
    // it has started, so it reads end of file instead of waiting for input.
    process.setInputChannelMode(silent ? QProcess::ForwardedInputChannel : QProcess::ManagedInputChannel);
    process.start();
    if (!process.waitForStarted(-1)) {
        QXLOG(LaunchErrorFormat.arg(process.errorString()));
        return false;
    }
    if (!silent)
        process.closeWriteChannel();
    // Waits without a time limit. The result says that the editor was started, not how it ended.
    process.waitForFinished(-1);
    return true;
}
