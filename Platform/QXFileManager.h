#pragma once

#include "Platform/QXError.h"

#include <QByteArray>
#include <QString>

// File helpers shared by every store.
namespace qxfile {

inline const QString ErrorDomain = QStringLiteral("QXFileManagerErrorDomain");
enum ErrorCode : qint64 { CannotCreateDirectory = 1, CannotWrite = 2 };

// The app-group container: $ZEVRANE_CONTAINER, else $XDG_DATA_HOME/Zevrane2018
// (~/.local/share/Zevrane2018); created when missing.
QString containerDirectory();
// Names the app-group container for the process (service identifier, a point, the
// application identifier). Without ZEVRANE_CONTAINER or an override, the container is
// $XDG_DATA_HOME/<identifier>; before any identifier is configured, .../Zevrane2018.
void configureWithContainerIdentifier(const QString& identifier);
QString containerIdentifier();
// Overrides the container for the rest of the process (empty = back to the environment).
void setContainerDirectory(const QString& path);
// The folder, made with its parents when missing; empty on failure.
QString findOrCreateDirectory(const QString& path, QXError* error = nullptr);
// Every save's one road: a temporary file beside `path`, synced, then renamed over it, so a
// failure leaves any old file whole. A link standing at `path` is replaced by the file, never
// followed (a document opened through a link keeps the path it names, and saves there); a file
// replaced keeps its permissions.
bool atomicWrite(const QString& path, const QByteArray& data, QXError* error = nullptr);
// True when `path` is `folder` or lies below it after resolving "..", "." and
// symbolic links of every existing part.
bool isInsideFolder(const QString& path, const QString& folder);
// What a link standing at `path` names, fully resolved, when it names something that is there;
// otherwise `path` as given. A file opened through a link stands for what it names.
QString linkedPath(const QString& path);
// A folder of ours alone ("<name>-<uid>" under the runtime folder, else the temporary
// folder): made with mode 0700, or taken when it already is a directory of ours, not a
// link, that no one else may enter; otherwise a fresh folder of our own. Empty on failure.
QString privateFolder(const QString& name);
bool isPrivateFolder(const QString& path);
// One path component: not empty, not "." or "..", no '/', '\\' or NUL.
bool isPlainFileName(const QString& name);
// A name typed by a user or read from a file, made one plain file name: control characters and
// bidirectional controls are dropped (see withoutHiddenControls), separators become '_', and so
// do leading dots (no hidden files, no "." or ".."). Empty stays empty.
QString plainFileNameFrom(const QString& name);
// The text without control characters (C0, DEL, C1) and without the bidirectional marks,
// embeddings, overrides and isolates that can make a name read other than it is (a
// right-to-left override turns "gpj.exe" round).
QString withoutHiddenControls(const QString& text);
// Shows the file selected in the desktop's file manager (org.freedesktop.FileManager1 on the
// session bus), else opens its folder; false when the file is not there or nothing answered.
bool revealInFileManager(const QString& path);

} // namespace qxfile
