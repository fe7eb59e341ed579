#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

class QXIPLayer;
class QXIPParameter;
class QXPresetModelProtocol;

// Turns a stored preset into new adjustment layers made for one target layer (their future
// superlayer). The layers are attached to nothing; installing them is the caller's job. Runs on
// the caller's thread (a background queue in both uses) and keeps no state.
class QXLayerManager {
public:
    static inline const QString kThumbnailKeySuffix = QStringLiteral("_thumb");
    // What preset packages write beside each image resource.
    static inline const QString kPackageThumbnailKeySuffix = QStringLiteral("_tumb");
    static inline const QString kDCPExtension = QStringLiteral("dcp");

    // A resource a built parameter still has to be pointed at: a camera profile to copy into the
    // user's profile folder and the history copy of the file. Resolving touches files and the
    // document's history, so the interactive apply does it on the main thread, and only for the
    // build it really installs.
    struct PendingResource {
        std::shared_ptr<QXIPParameter> parameter;
        quint64 type = 0;
        QVariant data;            // the optional data as stored
        QString resourcePath;     // from the cached-resources table
        QString profileName;      // the name the profile is copied under; empty: not copied
    };
    using PendingResources = QList<PendingResource>;

    using Layers = QList<std::shared_ptr<QXIPLayer>>;

    static Layers createLayersWithPreset(const QXPresetModelProtocol& preset, const std::shared_ptr<QXIPLayer>& layer);
    static Layers createLayersWithPreset(const QXPresetModelProtocol& preset, const std::shared_ptr<QXIPLayer>& layer,
                                         bool forThumbnail, PendingResources* pending = nullptr);
    static Layers createLayersWithPresetDict(const QVariantMap& presetDict, const std::shared_ptr<QXIPLayer>& layer,
                                             bool forThumbnail, PendingResources* pending = nullptr);
    // Without `pending` every resource is resolved at once; with it, resources outside thumbnail
    // mode are only noted there, for resolvePendingResources().
    static Layers createLayersWithPresetDict(const QVariantMap& presetDict, const QVariantMap& cachedResources,
                                             const std::shared_ptr<QXIPLayer>& layer, bool forThumbnail,
                                             PendingResources* pending = nullptr);

    // Copies the profiles, makes the history copies and sets the parameters' optional data.
    static void resolvePendingResources(const PendingResources& pending, const std::shared_ptr<QXIPLayer>& layer);

    // The name a camera profile from a preset is copied under: the base name of the stored file
    // name, without ".dcp", made one plain file name; empty when nothing usable is left.
    static QString profileNameFromFileName(const QString& fileName);
};
