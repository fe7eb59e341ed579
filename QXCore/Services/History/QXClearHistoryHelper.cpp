/*
 * Collects the file names a history state refers to and, when a state is removed, deletes the
 * files that the remaining states do not use. Names come from the initial layer, the listed
 * layers, their sublayers and the path records in their effects. Removal starts from the state's
 * own list, subtracts the list of each other state, then deletes what is left and finally the
 * state file.
 */
#include "QXCore/Services/History/QXClearHistoryHelper.h"

#include "QXCore/Services/History/QXHistoryManager.h"
#include "QXCore/Services/History/QXHistoryManagerDelegate.h"
#include "QXCore/Services/History/QXHistoryStateFile.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXFileManager.h"

#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

namespace {

QVariantList mapsOf(const QVariant& value)
{
    QVariantList maps;
    for (const QVariant& entry : value.toList()) {
        if (entry.typeId() == QMetaType::QVariantMap)
            maps.append(entry);
    }
    return maps;
}

void appendPathName(QStringList& names, const QVariant& pathValue, const QString& resourcesPath,
    QXHistoryManagerProtocol* historyManager)
{
    if (pathValue.typeId() != QMetaType::QString)
        return;
    const QString path = pathValue.toString();
    if (path.isEmpty())
        return;
    // A path outside the resources folder yields no name, so the manager's cached copy is tried
    // next, and that path has to pass the same check.
    QString name = QXClearHistoryHelper::resourceNameForPath(path, resourcesPath);
    if (name.isEmpty() && historyManager) {
        if (const std::optional<QString> cached = historyManager->cachedPathForTextureWithPath(path))
            name = QXClearHistoryHelper::resourceNameForPath(*cached, resourcesPath);
    }
    if (!name.isEmpty())
        names.append(name);
}

void appendStoredName(QStringList& names, const QVariantMap& layer, const QString& key)
{
    const QVariant value = layer.value(key);
    if (value.typeId() != QMetaType::QString)
        return;
    const QString name = value.toString();
    if (qxfile::isPlainFileName(name))
        names.append(name);
    else
        QXLOG(QStringLiteral("History state names \"%1\" as %2, which is not a file name; ignored")
                  .arg(name, key));
}

} // namespace

QString QXClearHistoryHelper::resourceNameForPath(const QString& path, const QString& resourcesPath)
{
    if (!qxfile::isInsideFolder(path, resourcesPath))
        return {};
    const QFileInfo file(path);
    const QString name = file.fileName();
    if (!qxfile::isPlainFileName(name))
        return {};
    // Only files directly in the folder: a name always means "<resources>/<name>".
    const QString parent = QFileInfo(file.absolutePath()).canonicalFilePath();
    // canonicalFilePath() is empty for a folder that does not exist, so without the first test two
    // missing folders would compare as equal. With resources at "/h/resources",
    // "/h/resources/a.png" gives "a.png", while "/h/resources/sub/a.png" gives nothing because its
    // parent differs.
    if (parent.isEmpty() || parent != QFileInfo(resourcesPath).canonicalFilePath())
        return {};
    return name;
}

// Gathers the children of this whole level, then calls itself on them until a level has none. If A
// holds B and C, and B holds D, the call for A gives B, C, D; A itself is not in the result.
QVariantList QXClearHistoryHelper::allSublayersForLayers(const QVariantList& layers)
{
    QVariantList children;
    for (const QVariant& layer : layers)
        children.append(mapsOf(layer.toMap().value(kSubLayersStatesKey)));
    if (children.isEmpty())
        return {};
    QVariantList all = children;
    all.append(allSublayersForLayers(children));
    return all;
}

std::optional<QStringList> QXClearHistoryHelper::allTexturesFromStateUUID(
    const QString& uuid, const QString& historyPath, QXHistoryManagerProtocol* historyManager)
{
    const std::optional<QVariantMap> state = QXHistoryStateFile::read(historyPath, uuid);
    if (!state)
        return std::nullopt;
    const QString resourcesPath = historyPath + QLatin1Char('/') + QXHistoryManager::kResourcesFolderName;

    QVariantList layers;
    const QVariant initial = state->value(kInitialLayerDictionaryKey);
    if (initial.typeId() == QMetaType::QVariantMap)
        layers.append(initial);
    layers.append(mapsOf(state->value(kLayersKey)));
    // The argument is worked out before the append, and the result leaves out the layers passed
    // in, so no layer state is added twice by this step.
    layers.append(allSublayersForLayers(layers));

    QStringList names;
    for (const QVariant& layerValue : std::as_const(layers)) {
        const QVariantMap layer = layerValue.toMap();
        appendPathName(names, layer.value(kTexturePathKey), resourcesPath, historyManager);
        appendStoredName(names, layer, kHistoryMaskNameKey);
        appendStoredName(names, layer, kHistoryTextureNameKey);
        for (const QVariant& effect : mapsOf(layer.value(kEffectsArrayKey))) {
            const QVariantMap parameters = effect.toMap().value(kParametersKey).toMap();
            for (const QVariant& recordValue : parameters) {
                const QVariantMap record = recordValue.toMap();
                const int type = record.value(kOptionalDataTypeKey).toInt();
                if (type == kOptionalDataTypePath)
                    appendPathName(names, record.value(kOptionalDataKey), resourcesPath, historyManager);
                else if (type == kOptionalDataTypePathDictionary)
                    appendPathName(names, record.value(kOptionalDataKey).toMap().value(kOptionalDataPathKey),
                        resourcesPath, historyManager);
            }
        }
    }
    return names;
}

void QXClearHistoryHelper::removeStateWithUUID(
    const QString& uuid, QXHistoryManagerProtocol& historyManager, QXHistoryManagerDelegate& delegate)
{
    // A state that cannot be read counts as using no files: nothing is deleted for it, but its
    // state file is still removed below.
    QStringList names
        = delegate.historyManagerAllTexturesFromStateUUID(historyManager, uuid).value_or(QStringList {});
    for (const QString& other : historyManager.subtractedUUIDs(uuid)) {
        if (names.isEmpty())
            break;
        const std::optional<QStringList> used
            = delegate.historyManagerAllTexturesFromStateUUID(historyManager, other);
        if (!used) {
            // A state whose files are unknown may use any of them: keep them all.
            names.clear();
            break;
        }
        // removeAll drops every repeat of a name. If this state lists a, a, b and another lists a,
        // only b is left to delete.
        for (const QString& name : *used)
            names.removeAll(name);
    }
    // A file may be referenced several times within the state, and each should be deleted once.
    names.removeDuplicates();
    for (const QString& name : std::as_const(names))
        historyManager.deleteTextureWithName(name);
    // The state file goes last, so the state can still be read while its files are being worked
    // out.
    QXHistoryStateFile::remove(historyManager.historyPath(), uuid);
}
