#pragma once

#include "Platform/QXError.h"
#include "QXCore/Services/Workspaces/QXWorkspace.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class QXImageProcessorProtocol;

// The store of workspaces: the shipped ones in the application's resources
// ("BundleWorkspaces", read once per process) and the user's in the container's
// "Workspaces" folder (read again on every listing and lookup, repaired as
// read), plus the stored default workspace.
class QXWorkspaceService {
public:
    // Keys of the info dictionaries the menu lists.
    static inline const QString kQXWorkspaceInfoNameKey = QStringLiteral("QXWorkspaceInfoNameKey");
    static inline const QString kQXWorkspaceInfoIdKey = QStringLiteral("QXWorkspaceInfoIdKey");
    static inline const QString kQXWorkspaceInfoLayersKey = QStringLiteral("QXWorkspaceInfoLayersKey");

    static inline const QString kWorkspacesFolderName = QStringLiteral("Workspaces");
    static inline const QString kBundleWorkspacesFolderName = QStringLiteral("BundleWorkspaces");
    static inline const QString kWorkspaceExtension = QStringLiteral("zvws");
    static inline const QString kLegacyWorkspaceExtension = QStringLiteral("plist");
    static inline const QString kDefaultWorkspaceFileName = QStringLiteral("defaultWorkspace");
    static inline const QString kDefaultWorkspaceKey = QStringLiteral("DefaultWorkspaceSince1_1_5");
    // Older homes of the default, in the standard user defaults.
    static inline const QString kLegacyDefaultWorkspaceKey = QStringLiteral("DefaultWorkspace");
    static inline const QString kLegacyDefaultWorkspaceSince114Key = QStringLiteral("DefaultWorkspaceSince1_1_4");

    static inline const QString kEmptyWorkspaceIdentifier = QStringLiteral("empty");
    static inline const QString kDefaultWorkspaceIdentifier = QStringLiteral("default");
    static inline const QString kEssentialsWorkspaceIdentifier = QStringLiteral("essentials");

    static inline const QString ErrorDomain = QStringLiteral("QXWorkspaceServiceErrorDomain");
    enum ErrorCode : qint64 { NoName = 1, NoIdentifier = 2, NameTaken = 3, CannotWrite = 4, CannotRemove = 5 };

    static std::shared_ptr<QXWorkspace> createWithName(const QString& name,
                                                       const QList<std::shared_ptr<QXLayerProtocol>>& layers);
    // Writes the workspace to the file named after its name ("/" becomes "_").
    // Refuses a file that holds another workspace (or cannot be read), so two
    // names that map to one file never overwrite each other.
    static bool save(const QXWorkspaceModelProtocol& workspace, QXError* error = nullptr);
    // Removes the user file of that workspace; shipped workspaces have none.
    // False when nothing was removed.
    static bool deleteById(const QString& identifier, QXError* error = nullptr);

    // Info dictionaries, shipped ones in their order (cached for the process),
    // user ones in listing order (cached until reloadLocalWorkspaceInfos).
    static QList<QVariantMap> bundleWorkspaceInfos();
    static QList<QVariantMap> localWorkspaceInfos();
    static void reloadLocalWorkspaceInfos();

    // Shipped workspaces win over user ones with the same identifier. None when
    // no workspace has the identifier.
    static std::shared_ptr<QXWorkspace> loadWorkspaceWithIdentifier(const QString& identifier,
                                                                    QXImageProcessorProtocol* processor);
    static std::shared_ptr<QXWorkspace> loadDefaultWorkspaceForProcessor(QXImageProcessorProtocol* processor);
    static QList<std::shared_ptr<QXWorkspace>> loadFromBundleForProcessor(QXImageProcessorProtocol* processor);
    // The shipped "empty" workspace, built without processor; none when not shipped.
    static std::shared_ptr<QXWorkspace> loadEmptyWorkspace();
    // Sets the default workspace on the active layer unless it carries it already.
    static void resetActiveLayerToDefaultWorkspaceInProcessor(QXImageProcessorProtocol* processor);

    // The stored default, "empty" when none; moves the older keys of the user
    // defaults into the default-workspace file on the way.
    static QString defaultWorkspaceId();
    // Replaces the default-workspace file atomically; refuses an empty identifier.
    static bool saveDefaultWorkspaceByIdentifier(const QString& identifier, QXError* error = nullptr);

    // Creates the user folder when missing and opens it in the file viewer.
    static bool showFolder();

    // Shipped dictionaries, sorted by "Order" (read once per process).
    static QList<QVariantMap> loadedBundleWorkspaceDictionaries();
    // The user folder's dictionaries after migration and repair, in listing order.
    static QList<QVariantMap> loadLocalWorkspaceDictionaries();
    static QList<QVariantMap> workspaceInfosForWorkspaceDictionaries(const QList<QVariantMap>& dictionaries);
    static std::optional<QVariantMap> dictionaryForWorkspaceWithId(const QString& identifier);
    static std::shared_ptr<QXWorkspace> map(const std::optional<QVariantMap>& dictionary,
                                            QXImageProcessorProtocol* processor);
    static QString workspacesPath();
    static QString defaultWorkspacePlistPath();
    static QString bundleWorkspacesPath();
    // The file name a workspace name is saved under ("/" becomes "_").
    static QString fileNameForWorkspaceName(const QString& name);

    // Points the shipped workspaces at another folder and drops the caches
    // (tests; empty = the application's resources).
    static void setBundleWorkspacesPath(const QString& path);

    // Shipped names are localisation keys; a key without a text shows as itself.
    static QString localizedString(const QString& key);

private:
    struct LocalEntry {
        QString path;
        QVariantMap dictionary;
    };
    static QList<LocalEntry> readLocalWorkspaces();
};
