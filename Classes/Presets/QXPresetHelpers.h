#pragma once

#include "Platform/QXError.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QWidget;
class QXAbstractButton;
class QXIPLayer;
class QXPresetGroup;
class QXPresetModelProtocol;
class QXRavxProcessor;

// The one road by which a stored preset reaches a document's layers and by which a new preset is
// made from a layer. Class methods only.
class QXPresetHelpers {
public:
    static inline const QString kPresetActivatedFormat = QStringLiteral("Preset %1: Activated");
    static inline const QString kIndexedNameFormat = QStringLiteral("%1 %2");
    static inline const QString kShouldSaveDCPFlagKey = QStringLiteral("QXPresetShouldSaveDCPFlagKey");
    static inline const QString kNewPresetNameText = QStringLiteral("New preset name:");
    static inline const QString kUntitledText = QStringLiteral("Untitled");
    static inline const QString kCreateNewPresetText = QStringLiteral("Create New Preset");
    static inline const QString kCreateFailedText = QStringLiteral("The preset could not be saved");
    static inline const QString kOKText = QStringLiteral("OK");
    static inline const QString kPushedImageFormat = QStringLiteral("%1_on");
    static inline const QString kRetinaImageSuffix = QStringLiteral("@2x.png");
    static inline const QString kPushedRetinaImageSuffix = QStringLiteral("_on@2x.png");

    // Creation option shared with the name sheet.
    enum CreationOption : quint64 { NoProfileChoice = 0, SaveProfile = 1, DoNotSaveProfile = 2 };

    using Preset = std::shared_ptr<QXPresetModelProtocol>;
    using Layer = std::shared_ptr<QXIPLayer>;
    using Processor = std::shared_ptr<QXRavxProcessor>;

    // Interactive apply (main thread): builds in the background and installs on the main thread
    // as one history step "Preset %@: Activated", unless a newer apply for the same processor
    // came meanwhile. Both the build and the install use the processor's active layer; the
    // layer argument does not choose the target.
    static void installLayersCreatedWithPreset(const Preset& preset, const Processor& processor);
    static void installLayersCreatedWithPreset(const Preset& preset, const Layer& layer, const Processor& processor);
    // The same without a history step of its own; `done` runs on the main thread when the apply
    // ended (installed or dropped). For a caller that registered the step itself.
    static void installLayersCreatedWithPreset(const Preset& preset, const Processor& processor,
                                               std::function<void(bool installed)> done, bool registerHistory);
    // Batch: build and apply on the caller's thread, no history step, no latest-request check.
    static void installBatchLayersCreatedWithPreset(const Preset& preset, const Layer& layer, const Processor& processor);

    // Opens the name sheet over the sender's window and creates the preset on OK.
    static void create(QWidget* sender, const Layer& layer, const Processor& processor);
    // `completion` (trimmed name, option) answers whether the sheet may close.
    static void showPresetCreationWindowFromView(QWidget* sender, quint64 option,
                                                 std::function<bool(const QString&, quint64)> completion);

    // True when the store returned a uuid. `error` tells why not: the store's error, or
    // QXPreset's NameTaken when an equal preset is there already.
    static bool createPresetWithName(const QString& name, const QString& group, const Layer& layer,
                                     const std::optional<QVariantMap>& options, bool addIndexToNameIfNeeded,
                                     const QString& path, QXError* error = nullptr);
    static bool createPresetWithName(const QString& name, const Layer& layer)
    {
        return createPresetWithName(name, {}, layer, std::nullopt, false, {});
    }
    static bool createPresetWithName(const QString& name, const Layer& layer, const std::optional<QVariantMap>& options)
    {
        return createPresetWithName(name, {}, layer, options, false, {});
    }
    static bool createPresetWithName(const QString& name, const Layer& layer, bool addIndexToNameIfNeeded)
    {
        return createPresetWithName(name, {}, layer, std::nullopt, addIndexToNameIfNeeded, {});
    }
    static bool createPresetWithName(const QString& name, const Layer& layer, const std::optional<QVariantMap>& options,
                                     bool addIndexToNameIfNeeded)
    {
        return createPresetWithName(name, {}, layer, options, addIndexToNameIfNeeded, {});
    }
    static bool createPresetWithName(const QString& name, const QString& group, const Layer& layer,
                                     bool addIndexToNameIfNeeded, const QString& path)
    {
        return createPresetWithName(name, group, layer, std::nullopt, addIndexToNameIfNeeded, path);
    }

    // The first free name: `name`, else "name 2", "name 3"… (names compare without case).
    static QString freePresetName(const QString& name);

    // Group icons: the bundle image named by `defaultFormat` with the group's identifier
    // (lower case, blanks as "_"), else "<customFormat>@2x.png" in the group's folder.
    static void setImagesForGroup(const QXPresetGroup& group, QLabel* imageView, const QString& defaultFormat,
                                  const QString& customFormat, double cornerRadius);
    static void setImagesForGroup(const QXPresetGroup& group, QXAbstractButton* button, const QString& defaultFormat,
                                  const QString& customFormat);
    static QString groupImageName(const QXPresetGroup& group, const QString& defaultFormat);
};
