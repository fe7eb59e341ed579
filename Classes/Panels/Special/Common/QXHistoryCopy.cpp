/*
 * Asks the history for its cached path first and requests an update when that path is missing or
 * is not a file on disk.
 */
#include "Classes/Panels/Special/Common/QXHistoryCopy.h"

#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QFileInfo>

namespace qxhistorycopy {

std::optional<QString> copyOfFile(QXHistoryManagerProtocol& history, const QString& path)
{
    std::optional<QString> copy = history.cachedPathForTextureWithPath(path);
    if (!copy || !QFileInfo(*copy).isFile())
        copy = history.updateCacheTextureWithPath(path);
    // A path returned by the update is checked on disk too.
    if (!copy || !QFileInfo(*copy).isFile())
        return std::nullopt;
    return copy;
}

} // namespace qxhistorycopy
