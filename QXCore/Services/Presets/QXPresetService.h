#pragma once

#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetGroup.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QXUserDefaults;

// The front of the preset store. Keeps no state: every call reads the groups
// and presets from disk again. Failures are logged, not shown, except the
// installation of a preset pack, which always ends with a message to the user.
class QXPresetService {
public:
    static inline const QString kQXAddPresetNotification = QStringLiteral("kQXAddPresetNotification");
    static inline const QString kQXRemovePresetNotification = QStringLiteral("kQXRemovePresetNotification");
    static inline const QString QXPresetPackDidAddNotification = QStringLiteral("QXPresetPackDidAddNotification");

    static inline const QString kUserPresetsTitle = QStringLiteral("User Presets");
    static inline const QString kInfoIdKey = QStringLiteral("id");
    static inline const QString kInfoNameKey = QStringLiteral("name");

    static inline const QString kPackAddedText = QStringLiteral("'%@' has been successfully added.");
    static inline const QString kPackAddedInformativeText =
        QStringLiteral("You can access these presets from the presets window.");
    static inline const QString kPackFailedText = QStringLiteral("Oops. Something went wrong.");
    static inline const QString kPackFailedInformativeText =
        QStringLiteral("The preset pack wasn't added to your collection");
    static inline const QString kPackFailedAdviceText =
        QStringLiteral("Check if you have the right preset pack, try again or contact ");
    static inline const QString kOKText = QStringLiteral("OK");
    static inline const QString kSupportEmailAddress = QStringLiteral("support@zevrane.app");

    static inline const QString kSharedDefaultsSuiteFormat = QStringLiteral("ZV8R2KQ6TN.group.%1");
    static inline const QString kPhotoExtensionSuffix = QStringLiteral(".photoextension");
    static inline const QString kBundleIdentifierKey = QStringLiteral("CFBundleIdentifier");

    static inline const QString ErrorDomain = QStringLiteral("QXPresetServiceErrorDomain");
    enum ErrorCode : qint64 { PathIsFolder = 1, CannotSerialize = 2, NotAPreset = 3, CannotImport = 4 };

    using Groups = QList<std::shared_ptr<QXPresetGroup>>;
    using Presets = QList<std::shared_ptr<QXPreset>>;

    static Groups loadGroups();
    static Groups loadGroupsExcludingUserPresets(bool excludingUserPresets);
    // Empty when no group has the identifier.
    static Presets loadPresetsFromGroupIdentifier(const QString& groupIdentifier);
    static Presets allPresets();
    static Presets allPresetsExcludingUser(bool excludingUser);
    // By priority, then by identifier.
    static Presets sortPresets(const Presets& presets);
    static std::shared_ptr<QXPreset> extractPresetWithUUID(const QString& uuid);
    // True for an empty name and for one any preset has, ignoring case.
    static bool isPresetNameAlreadyTaken(const QString& name);

    // The new preset's uuid; empty when the dictionary has no layers, names a
    // preset that exists (QXPreset's NameTaken), cannot be placed, or when the write failed
    // (with the reason in `error`).
    static QString createPresetWithDic(const QVariantMap& dictionary, QXError* error = nullptr);
    // Writes a plain file into `folder`, without duplicate check or notification.
    static QString createPresetWithDic(const QVariantMap& dictionary, const QString& folder, QXError* error = nullptr);
    static bool savePreset(QXPreset& preset, QXError* error = nullptr);
    static bool deletePreset(QXPreset& preset);
    static bool updatePreset(QXPreset& preset, const QString& newName = {});
    static bool deleteGroup(const QXPresetGroup& group);

    // Installs the pack and tells the user how it went.
    static bool processPresetPackWithURL(const QString& packPath);
    // Copies a preset file into "Custom" under a free name; it joins that group with a new uuid.
    // Empty, with the reason in `error`, for a file that is no preset (no adjustment layers).
    static QString importPresetWithPath(const QString& path, QXError* error = nullptr);
    static bool showFolder();
    static bool showInFinderPreset(const QXPreset& preset);
    static bool setFavorite(bool favorite, const QString& presetUUID);

    // The groups as alternating titles and lists of {"id", "name"}.
    static QVariantList allGroupsPresetsInfo();
    // Refuses a path that is a folder; writes atomically.
    static bool storePresetsInfoToPath(const QString& path, QXError* error = nullptr);

    // The defaults shared with the Photos extension (only read for old favourites).
    static QXUserDefaults& presetsSharedDefaults();
    static QString sharedDefaultsSuiteName(const QString& bundleIdentifier);

    // How the application shows the pack message (message, informative text,
    // button title); without one the message is logged.
    using AlertPresenter = std::function<void(const QString&, const QString&, const QString&)>;
    static void setAlertPresenter(AlertPresenter presenter);

    static bool addPresetPackWithContentOfURL(const QString& packPath);
    static bool hasPreset(const QXPreset& preset);
};
