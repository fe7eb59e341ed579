#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The launcher's three passes over its arguments: the flags, then one launch per file,
// else one forwarded launch. Answers the exit status: 0 when the version was printed
// or the editor started, 1 when it was not found or nothing could be launched.
namespace qxbridge {

inline const QString WaitArgument = QStringLiteral("-QXWait");
inline const QString ExportPresetsArgument = QStringLiteral("-QXExportPresets");
inline const QString VersionArgument = QStringLiteral("-QXVersion");
inline const QString AppBundlePathArgument = QStringLiteral("-QXAppBundlePath");
inline const QString LightroomPluginOwnerArgument = QStringLiteral("-QXLightroomPluginOwner");
inline const QString PluginModeArgument = QStringLiteral("-QXPluginMode");
inline const QByteArray Version = "1.0.11";
inline const QString NotFoundTitle = QStringLiteral("Error");
inline const QString NotFoundMessage = QStringLiteral("Could not find %1 on your computer.");

constexpr int ExitSuccess = 0;
constexpr int ExitNotLaunched = 1;

// Shows the not-found alert (title, message).
using AlertPresenter = std::function<void(const QString& title, const QString& message)>;

// `arguments` without the program path; `writeOutput` takes the version's bytes.
int run(const QStringList& arguments, const AlertPresenter& presentAlert,
    const std::function<void(const QByteArray&)>& writeOutput);

} // namespace qxbridge
