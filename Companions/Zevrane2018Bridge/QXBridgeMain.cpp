/*
 * Decides from the arguments what the launcher does and turns the outcome into an exit status.
 * Flags are read first, and a version request ends the run there. A list made up only of existing
 * files starts the editor once per file; anything else becomes a single launch, after the target's
 * identity is checked.
 */
#include "Companions/Zevrane2018Bridge/QXBridgeMain.h"

#include "Companions/Zevrane2018Bridge/QXLauncher.h"

#include <QFileInfo>

namespace qxbridge {

namespace {

bool allAreFiles(const QStringList& arguments)
{
    // An empty list passes, so the caller tests for that itself.
    for (const QString& argument : arguments) {
        const QFileInfo info(argument);
        if (!info.exists() || info.isDir())
            return false;
    }
    return true;
}

} // namespace

int run(const QStringList& arguments, const AlertPresenter& presentAlert,
    const std::function<void(const QByteArray&)>& writeOutput)
{
    bool wait = false, exportMode = false, version = false;
    QString bundlePath;
    QStringList forwarded;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == AppBundlePathArgument) {
            // Its value is never a flag, nor handed on.
            if (i + 1 < arguments.size())
                bundlePath = arguments[++i];
            // A path flag at the very end has no value and is dropped, leaving bundlePath empty.
            continue;
        }
        if (argument == WaitArgument) {
            wait = true;
            continue;
        }
        // Unlike the wait flag, these two are noted and also stay in the forwarded list.
        exportMode = exportMode || argument == ExportPresetsArgument;
        version = version || argument == VersionArgument;
        forwarded << argument;
    }
    if (version) {
        writeOutput(Version);
        return ExitSuccess;
    }

    QXLauncher launcher;
    if (!arguments.isEmpty() && allAreFiles(arguments)) {
        // One editor per image, each but the last waited for.
        bool launched = false;
        const QString url = QXLauncher::targetedAppURL();
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            // The launch stands left of the or, so it is tried for each file even after an earlier
            // success. With three images the first two are waited for and the third is left
            // running; one success is enough for status 0.
            launched = launcher.launchApplicationAtURL(url,
                           { arguments[i], LightroomPluginOwnerArgument, PluginModeArgument },
                           i + 1 < arguments.size(), false)
                || launched;
        }
        return launched ? ExitSuccess : ExitNotLaunched;
    }

    const QString url = bundlePath.isEmpty() ? QXLauncher::targetedAppURL() : bundlePath;
    if (!QXLauncher::isTargetedApplication(url)) {
        // Export mode runs for a script: no window, only the status.
        if (!exportMode)
            presentAlert(NotFoundTitle, NotFoundMessage.arg(QXLauncher::ApplicationName));
        return ExitNotLaunched;
    }
    forwarded << LightroomPluginOwnerArgument << PluginModeArgument;
    return launcher.launchApplicationAtURL(url, forwarded, wait, exportMode) ? ExitSuccess : ExitNotLaunched;
}

} // namespace qxbridge
