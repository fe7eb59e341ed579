#pragma once

#include "QXCore/Services/History/QXHistoryStateKeys.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class QXHistoryManagerDelegate;
class QXHistoryManagerProtocol;

// Which files a history state uses, and removing a state with the files no other
// state needs. States may come from a loaded package, so every name read from them is
// taken only as a bare file name directly inside the history's resources folder.
class QXClearHistoryHelper {
public:
    // The entries of a state and of its layer states that name files, held here under the
    // names this helper has always offered.
    static inline const QString& kInitialLayerDictionaryKey = QXHistoryStateKeys::kInitialLayerDictionaryKey;
    static inline const QString& kLayersKey = QXHistoryStateKeys::kLayersKey;
    static inline const QString& kSubLayersStatesKey = QXHistoryStateKeys::kSubLayersStatesKey;
    static inline const QString& kTexturePathKey = QXHistoryStateKeys::kTexturePathKey;
    static inline const QString& kHistoryTextureNameKey = QXHistoryStateKeys::kHistoryTextureNameKey;
    static inline const QString& kHistoryMaskNameKey = QXHistoryStateKeys::kHistoryMaskNameKey;
    static inline const QString& kEffectsArrayKey = QXHistoryStateKeys::kEffectsArrayKey;
    static inline const QString& kParametersKey = QXHistoryStateKeys::kParametersKey;
    static inline const QString& kOptionalDataKey = QXHistoryStateKeys::kOptionalDataKey;
    static inline const QString& kOptionalDataTypeKey = QXHistoryStateKeys::kOptionalDataTypeKey;
    static inline const QString& kOptionalDataPathKey = QXHistoryStateKeys::kOptionalDataPathKey;
    // Optional data holding a file path itself, or a dictionary with the path.
    static constexpr int kOptionalDataTypePath = QXHistoryStateKeys::kOptionalDataTypePath;
    static constexpr int kOptionalDataTypePathDictionary
        = QXHistoryStateKeys::kOptionalDataTypePathDictionary;

    // The names, inside "<historyPath>/resources", of every file the state of `uuid`
    // references, as often as referenced; none when the state cannot be read. Without
    // a manager, source paths outside the resources folder are left out; with one, they
    // are looked up in its texture cache (which may copy a vanished copy again).
    static std::optional<QStringList> allTexturesFromStateUUID(
        const QString& uuid, const QString& historyPath, QXHistoryManagerProtocol* historyManager);
    // Every sublayer state below the given layer states, level by level.
    static QVariantList allSublayersForLayers(const QVariantList& layers);

    // What a processor does to remove a state: deletes the files the state uses that no
    // other state of the manager uses (the lists come from the delegate, which may
    // answer for itself), then the state file.
    static void removeStateWithUUID(
        const QString& uuid, QXHistoryManagerProtocol& historyManager, QXHistoryManagerDelegate& delegate);
    // The bare name of `path` when it lies directly in `resourcesPath` (links and ".."
    // resolved first); empty otherwise.
    static QString resourceNameForPath(const QString& path, const QString& resourcesPath);
};
