#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// A camera-profile entry: "QXDCPPathKey" (full path of the .dcp file) and
// "QXDCPNameKey" (display name). Listed profiles and remembered defaults share it.
using QXDCPInfo = QVariantMap;

// Camera profiles: the read-only system folder (configurable, with its "Adobe
// Standard" and "Camera/<camera>" subfolders), the user's folder "CameraProfiles"
// in the app-group container, and a default profile per camera in the
// container's "defaultDCPs.plist" (canonical camera name + model → entry; the
// application's bundled file of that name seeds it). Names meet only in the
// engine's canonical form. Failures are logged and give empty results.
class QXDCPHelper {
public:
    QXDCPHelper() = delete;

    static inline const QString PathKey = QStringLiteral("QXDCPPathKey");
    static inline const QString NameKey = QStringLiteral("QXDCPNameKey");
    static inline const QString UserFolderName = QStringLiteral("CameraProfiles");
    static inline const QString DefaultDCPsFileName = QStringLiteral("defaultDCPs.plist");
    static inline const QString AdobeStandardFolderName = QStringLiteral("Adobe Standard");
    static inline const QString CameraFolderName = QStringLiteral("Camera");
    static inline const QString CameraDefaultPrefix = QStringLiteral("Camera Default");
    static inline const QString Extension = QStringLiteral("dcp");
    // Where the system profiles lie, unless setSystemDCPsFolder() named a folder.
    static inline const char* const SystemFolderEnvironmentVariable = "ZEVRANE_SYSTEM_CAMERA_PROFILES";

    // Empty goes back to the environment variable; without either there are no system profiles.
    static void setSystemDCPsFolder(const QString& path);
    // The system profiles folder when it exists, else empty.
    static QString systemDCPsPath();
    // Container + "CameraProfiles", made when missing; empty on failure.
    static QString userDCPsPath();
    // The held list of the user's profiles, read on first use.
    static QList<QXDCPInfo> userDCPs();
    // Every "*.dcp" (any case) of the user folder, in listing order.
    static QList<QXDCPInfo> getUserDCPs();
    static void reloadUserDCPs();

    // The system profiles of the first of the camera's names that has any; none
    // without a system folder.
    static std::optional<QList<QXDCPInfo>> getSystemDCPsForCameraName(
        const QString& cameraName, const QString& model);
    // The canonical form of name + model; none for an empty name.
    static std::optional<QString> canonizeCameraName(const QString& cameraName, const QString& model);

    static QString defaultDCPsPath();
    static void setAsDefaultDcpInfo(
        const std::optional<QXDCPInfo>& info, const QString& cameraName, const QString& model);
    static std::optional<QXDCPInfo> getDefaultDcpInfoForCameraName(
        const QString& cameraName, const QString& model);

    // Copies the profile into the user folder as "<name>.dcp" through a temporary file
    // and a rename, so a failed copy leaves an old profile of that name whole. Refused
    // (empty) when `name` is not one plain file name, when the destination would lie
    // outside the user folder, or when the source is the destination itself.
    static QString copyDcpAtPath(const QString& sourcePath, const QString& name);

    // From the last occurrence of `prefix` to the end of `fileName` less its ".dcp";
    // the whole file name without the prefix.
    static QString dcpNameWithPrefix(const QString& prefix, const QString& fileName);
};
