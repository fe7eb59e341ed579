#pragma once

#include "Platform/QXError.h"
#include "QXCore/Services/Presets/QXPresetModelProtocol.h"

#include <optional>

// One preset, stored in its group's folder either as a plain property-list
// file "<name>.zvp" or, when it carries resource files, as a package folder of
// that name ("Contents/preset.zvp", "Contents/resources", Info.plist, PkgInfo).
// Presets are values: the stores read them again for every listing.
class QXPreset : public QXPresetModelProtocol {
public:
    // Keys of the preset dictionary.
    static inline const QString kAdjustmentLayersKey = QStringLiteral("AdjustmentLayers");
    static inline const QString kCachedResourcesKey = QStringLiteral("CachedResources");
    static inline const QString kIdentifierKey = QStringLiteral("kQXPresetIdentifierKey");
    static inline const QString kUuidKey = QStringLiteral("uuid");
    static inline const QString kGroupIdentifierKey = QStringLiteral("group_identifier");
    static inline const QString kPriorityKey = QStringLiteral("priority");
    // The name as typed, kept only where it is not the file name (a typed "/" or leading point).
    static inline const QString kDisplayNameKey = QStringLiteral("kQXPresetDisplayNameKey");

    // The package layout.
    static inline const QString kContentsFolderName = QStringLiteral("Contents");
    static inline const QString kResourcesFolderName = QStringLiteral("resources");
    static inline const QString kPresetFileBaseName = QStringLiteral("preset");
    static inline const QString kInfoPlistName = QStringLiteral("Info.plist");
    static inline const QString kPkgInfoName = QStringLiteral("PkgInfo");
    static inline const QString kPresetBundleInfoFolder = QStringLiteral("PresetBundleInfo");
    static inline const QString kDocumentBundleInfoFolder = QStringLiteral("DocumentBundleInfo");
    static inline const QString kThumbnailSuffix = QStringLiteral("_tumb");
    static inline const QString kThumbnailFileSuffix = QStringLiteral("_tumb.jpeg");
    static constexpr int kThumbnailSize = 200;
    static inline const QString kShortVersionKey = QStringLiteral("CFBundleShortVersionString");
    static inline const QString kVersionKey = QStringLiteral("CFBundleVersion");

    static inline const QString kDefaultGroupIdentifier = QStringLiteral("Custom");

    static inline const QString ErrorDomain = QStringLiteral("Preset");
    enum ErrorCode : qint64 { SerializationFailed = 1000, NothingToDelete = 1002, NoPlace = 1003, NameTaken = 1004 };
    static inline const QString kSerializationFailedText = QStringLiteral("Failed to serialize a preset");
    static inline const QString kNothingToDeleteText = QStringLiteral("The preset is being deleted does not exist");
    static inline const QString kNameTakenText = QStringLiteral("Another preset already has this name");
    static inline const QString kNoPlaceText = QStringLiteral("The preset has no folder to be stored in");

    // Empty: no identifier, uuid or group, priority 0, amount 0, no layers.
    QXPreset() = default;
    // From a preset dictionary: a new uuid when it has none, group "Custom"
    // when it names none, amount 1.
    explicit QXPreset(const QVariantMap& dictionary);
    ~QXPreset() override = default;

    // A preset file or package; none when it does not read. The identifier is
    // the path's last component; the stores that list presets mark the favourites.
    static std::shared_ptr<QXPreset> presetWithPath(const QString& path);
    // The dictionary of a plain file (XML, binary or the Base64 text of either)
    // or of a package. A package's resource values come back as absolute paths
    // inside its "Contents/resources"; values that would lead elsewhere are dropped.
    static std::optional<QVariantMap> presetDictionaryFromPath(const QString& path);
    // Removes the file or folder; error 1002 when nothing is there.
    static bool removePresetAtPath(const QString& path, QXError* error = nullptr);

    QString identifier() const override { return m_identifier; }
    void setIdentifier(const QString& identifier) override { m_identifier = identifier; }
    QString uuid() const override { return m_uuid; }
    void setUuid(const QString& uuid) override { m_uuid = uuid; }
    QString groupIdentifier() const override { return m_groupIdentifier; }
    void setGroupIdentifier(const QString& groupIdentifier) override { m_groupIdentifier = groupIdentifier; }
    bool isFavorite() const override { return m_isFavorite; }
    void setIsFavorite(bool isFavorite) override { m_isFavorite = isFavorite; }
    quint8 priority() const override { return m_priority; }
    void setPriority(quint8 priority) override { m_priority = priority; }
    float amount() const override { return m_amount; }
    void setAmount(float amount) override { m_amount = amount; }
    QVariantMap layersInfo() const override { return m_layersInfo; }
    void setLayersInfo(const QVariantMap& layersInfo) override { m_layersInfo = layersInfo; }

    // The name as typed when one is kept, else the identifier without its extension.
    QString name() const override;
    // layersInfo's entries with the four identity keys over them.
    QVariantMap serialize() const override;

    // The group folder joined with the identifier; empty when the group has no
    // folder or the identifier is not one plain file name.
    virtual QString path() const;
    bool isEqualTo(const QXPreset& other) const;
    bool isAssociatedWithUUID(const QString& uuid) const { return m_uuid == uuid; }
    bool isAssociatedWithName(const QString& name) const;
    bool isInContainersGroup() const;
    void generateNewUUID();
    // Sets the identifier to `name`, made one plain file name, plus the preset extension; the
    // name as typed is kept as the display name when the two differ.
    void updateIdentifierWithName(const QString& name);
    // The file name a preset named `name` is stored under.
    static QString identifierForName(const QString& name);

    // A package when layersInfo holds "CachedResources" (even empty), else a plain file.
    bool save(QXError* error = nullptr);
    bool saveAsFile(QXError* error = nullptr);
    bool saveAsFileAtPath(const QString& path, QXError* error = nullptr);
    bool saveAtFolder(const QString& folder, QXError* error = nullptr);
    // Builds the package beside the old one and swaps it in, so resources read
    // from the old package survive and a failure leaves the old package whole.
    bool saveAsBundle(QXError* error = nullptr);
    bool remove(QXError* error = nullptr);
    // Renames (new name given) and rewrites; the old file goes only after the new one is written.
    bool updateName(const QString& newName, QXError* error = nullptr);

private:
    QString m_identifier;
    QString m_uuid;
    QString m_groupIdentifier;
    QString m_displayName;
    bool m_isFavorite = false;
    quint8 m_priority = 0;
    float m_amount = 0.0f;
    QVariantMap m_layersInfo;
};
