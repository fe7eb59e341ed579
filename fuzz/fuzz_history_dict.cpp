// Takes arbitrary bytes as a project package's history dictionary, into a fresh history
// and appended to one that has steps, then migrates its states: nothing outside the
// history's own folder is written, and every slider position written is a number.
#include "QXCore/Services/History/QXHistoryManager.h"
#include "QXCore/Services/History/QXHistoryStateFile.h"

#include "Frameworks/QXServices/QXAssistant.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Every "NormalizedValue" below `value` is finite.
void checkPositions(const QVariant& value)
{
    // Walks nested maps and lists to their leaves. Values that cannot convert to a double are
    // passed over, and a tested entry is still descended into.
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto entry = map.begin(); entry != map.end(); ++entry) {
            if (entry.key() == QXHistoryManager::kParameterNormalizedValueKey
                && entry.value().canConvert<double>() && !std::isfinite(entry.value().toDouble()))
                std::abort();
            checkPositions(entry.value());
        }
    } else if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant& entry : value.toList())
            checkPositions(entry);
    }
}

void checkFilesStayInside(const QString& container, const QString& history)
{
    // Hidden and system entries are included so that a stray dot file or a broken link is noticed
    // too.
    QDirIterator files(container, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // The log goes beside the history.
        if (path == container + QStringLiteral("/sentinel")
            || qxfile::isInsideFolder(path, container + QStringLiteral("/Logs")))
            continue;
        if (!qxfile::isInsideFolder(path, history)) {
            qWarning("outside the history: %s", qPrintable(path));
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
    // All are static because one application serves every input in the process.
    static int argc = 1;
    static char name[] = "fuzz_history_dict";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);

    const std::optional<QVariant> value
        = QXPropertyList::read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // Only a map at the root can be a history dictionary; other inputs end here, before any folder
    // is made.
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return 0;
    const QVariantMap dictionary = value->toMap();

    // Each input gets a temporary container, removed on return, so files from one run cannot
    // affect the next. The container path is global state and must be set before the histories are
    // made.
    QTemporaryDir container;
    QXAssistant::setQxAppContainerPath(container.path());
    const QString sentinel = container.path() + "/sentinel";
    {
        // The inner scope closes the file, so the sentinel is on disk before any history code
        // runs.
        QFile file(sentinel);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write("keep");
    }
    {
        // Answers every path with the same values, so the migration needs no real picture.
        QXAsShotWhiteBalanceCache cache([](const QString&) {
            return std::optional<QXAsShotWhiteBalanceCache::Values>({ 13500, 100 });
        });
        const auto fresh = QXHistoryManager::initHistoryInfoDict(dictionary);
        fresh->migrateToNormalizedTemperatureAndTint(cache);
        fresh->restoreHistory();
        fresh->historyDictWithResourcesData(true, true);
        checkFilesStayInside(container.path(), fresh->historyPath());

        // The dictionary is applied and then appended to the same history, so the second pass
        // meets steps already taken from the first.
        QXHistoryManager joined;
        joined.applyHistoryDict(dictionary, false);
        joined.addHistoryStepsFromInfoDict(dictionary);
        joined.migrateToNormalizedTemperatureAndTint(cache);
        joined.restoreHistory();
        // A state that cannot be read counts as an empty map and passes; only positions actually
        // stored are tested.
        for (const QXHistoryStep& step : joined.historyDictsArray())
            checkPositions(
                QXHistoryStateFile::read(joined.historyPath(), step.uuid).value_or(QVariantMap {}));
        // Walks the whole container again, now against the default history folder.
        checkFilesStayInside(container.path(), container.path() + "/" + QXHistoryManager::kHistoryFolderName);
    }
    // The sentinel lies in the container but outside the history folder, so its loss means
    // something beyond the history was deleted.
    if (!QFile::exists(sentinel))
        std::abort();
    // Clears the global path before the temporary folder it names is removed.
    QXAssistant::setQxAppContainerPath({});
    return 0;
}
