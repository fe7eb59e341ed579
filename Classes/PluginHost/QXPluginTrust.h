#pragma once

#include <QString>

// The rule for code of others that the plug-in host loads and runs.
namespace qxplugintrust {

// The only entry point a filter plug-in's code is called through.
inline const QString kEntryPointName = QStringLiteral("PluginMain");

// Whether what `path` names, after resolving every link, can be trusted as code of this
// user: every component from the root down is owned by this user or root and writable by no
// one else (a group may write only when it is this user's own private group; a folder all may
// write is passed only when it is root's and sticky, like /tmp, since no one may then replace
// an entry of ours there). With `regularFile`, the last component must be a regular file.
// When refused, `why` says which component failed and how.
bool isTrustedPath(const QString& path, bool regularFile, QString* why = nullptr);

} // namespace qxplugintrust
