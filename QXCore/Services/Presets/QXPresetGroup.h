#pragma once

#include "Frameworks/QXClasses/QXAbstractModel.h"
#include "Frameworks/QXClasses/QXFoldersMonitorObservingProtocol.h"
#include "QXCore/Services/Presets/QXPresetGroupFolders.h"
#include "QXCore/Services/Presets/QXPresetGroupModelProtocol.h"
#include "Platform/QXError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QXFoldersMonitor;
class QXPreset;

// A group of presets: a shipped group listed in "BundlePresetGroupInfo", the
// user's own "Custom" folder, or the folder of an installed preset pack (a
// folder of the container's "Presets" with a "PresetsInfo.plist" naming it).
// Groups are short-lived: every listing and lookup builds new ones.
class QXPresetGroup : public QXAbstractModel,
                      public QXFoldersMonitorObservingProtocol,
                      public QXPresetGroupModelProtocol,
                      public QXPresetGroupFolders {
public:
    static inline const QString kNameKey = QStringLiteral("Name");
    static inline const QString kPresetsIdentifierKey = QStringLiteral("PresetsIdentifier");
    static inline const QString kEditableKey = QStringLiteral("Editable");
    static inline const QString kPngExtension = QStringLiteral("png");

    static inline const QString ErrorDomain = QStringLiteral("QXPresetGroupErrorDomain");
    enum ErrorCode : qint64 { BadPackName = 1, PackFolderExists = 2, UnpackFailed = 3, NoGroupName = 4, NoPresets = 5,
                              CannotInstall = 6 };

    QXPresetGroup() = default;
    // A user group over a folder; identifier and name are `realName`, or the
    // folder's name when none is given.
    QXPresetGroup(const QString& path, const QString& realName);
    // A shipped group from its "BundlePresetGroupInfo" entry.
    explicit QXPresetGroup(const QVariantMap& dictionary);
    ~QXPresetGroup() override;

    // User groups (oldest folder first, "Custom" left out when asked), then shipped groups.
    static QList<std::shared_ptr<QXPresetGroup>> allGroupsWithoutUserPresets(bool withoutUserPresets);
    // Shipped groups win over user folders of the same identifier; of two user
    // folders with one group name the first in listing order is found.
    static std::shared_ptr<QXPresetGroup> groupWithId(const QString& identifier);
    // Installs a preset pack (a zip) as a new group folder named after the pack
    // file. The archive is unpacked into a fresh hidden folder, trimmed to its
    // presets, images and "PresetsInfo.plist", every preset joins the pack's
    // group with a new uuid, and the folder moves into place only when at least
    // one preset is in it. An existing folder of that name is left alone.
    static bool installGroupFromPackURL(const QString& packPath, QXError* error = nullptr);
    // The group folder a pack file installs into: its file name up to the first
    // point; empty for names that are empty, dot-leading, "Custom" or not one component.
    static QString packFolderNameForPath(const QString& packPath);
    // The application's "Presets" resource folder; empty when not shipped.
    static QString bundlePath();
    static QList<std::shared_ptr<QXPresetGroup>> bundleGroups();
    static QList<std::shared_ptr<QXPresetGroup>> userGroupsWithoutUserPresets(bool withoutUserPresets);

    QString identifier() const override { return m_identifier; }
    void setIdentifier(const QString& identifier) { m_identifier = identifier; }
    QString name() const override { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QString path() const { return m_path; }
    // A different path restarts the folder monitor.
    void setPath(const QString& path);
    bool editable() const override { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }
    QStringList filenames() const { return m_filenames; }
    void setFilenames(const QStringList& filenames) { m_filenames = filenames; }
    QXFoldersMonitor* contentObserver() const { return m_contentObserver.get(); }
    void setContentObserver(std::unique_ptr<QXFoldersMonitor> monitor);

    // The presets that read, in the order of `filenames`. Shipped (read-only)
    // groups number them 0, 1, 2… by position; duplicate uuids are repaired.
    QList<std::shared_ptr<QXPreset>> loadPresets() const;
    // The full paths of the group's presets, in order.
    QStringList presetPaths() const;
    bool isUser() const { return m_identifier == kUserGroupIdentifier; }
    bool isInContainers() const;
    void refreshContentObserver();
    void foldersMonitor(QXFoldersMonitor* monitor, const QStringList& handleChanges) override;
    // Groups are not written anywhere.
    QVariantMap serialize() const { return {}; }

private:
    void collectFilenames();

    QString m_identifier;
    QString m_name;
    QString m_path;
    bool m_editable = false;
    QStringList m_filenames;
    std::unique_ptr<QXFoldersMonitor> m_contentObserver;
};
