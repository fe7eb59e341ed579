#pragma once

#include <QString>

#include <memory>
#include <optional>

class QXHistoryManagerProtocol;

namespace qxhistorycopy {

// The history's copy of a file the user chose, made when it has none yet; nothing when no
// copy exists or can be made.
std::optional<QString> copyOfFile(QXHistoryManagerProtocol& history, const QString& path);

} // namespace qxhistorycopy
