// Reads arbitrary bytes as a history state: the files it names are bare names in the
// history's resources folder, and deleting them never touches anything outside it.
#include "QXCore/Services/History/QXClearHistoryHelper.h"
#include "QXCore/Services/History/QXHistoryManager.h"
#include "QXCore/Services/History/QXHistoryStateFile.h"

#include "Frameworks/QXServices/QXAssistant.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXUUID.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so all
    // three are static like the application itself, which is built once and shared by every input.
    static int argc = 1;
    static char name[] = "fuzz_history_state";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);

    QTemporaryDir container;
    QXAssistant::setQxAppContainerPath(container.path());
    const QString sentinel = container.path() + "/sentinel";
    {
        QFile file(sentinel);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write("keep");
    }
    {
        // The sentinel sits in the container root, above the files the history works with, so a
        // deletion that climbs out of its folder can be noticed.
        QXHistoryManager history;
        const QString uuid = qxNewUUIDString();
        QFile state(QXHistoryStateFile::path(history.historyPath(), uuid));
        if (!state.open(QIODevice::WriteOnly))
            return 0;
        state.write(reinterpret_cast<const char*>(data), qint64(size));
        // Closing flushes the buffered bytes to disk; the helper opens the state by its uuid and
        // would otherwise see a short or empty file.
        state.close();
        const std::optional<QStringList> names
            = QXClearHistoryHelper::allTexturesFromStateUUID(uuid, history.historyPath(), &history);
        for (const QString& texture : names.value_or(QStringList {})) {
            // The name is checked before the deletion, so a path with folders in it aborts here,
            // before any file is removed.
            if (!qxfile::isPlainFileName(texture))
                std::abort();
            history.deleteTextureWithName(texture);
        }
    }
    if (!QFile::exists(sentinel))
        std::abort();
    QXAssistant::setQxAppContainerPath({});
    return 0;
}
