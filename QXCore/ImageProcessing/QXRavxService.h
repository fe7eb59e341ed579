#pragma once

#include "ravx/core/RavxContext.h"

#include <QString>

#include <optional>

// Starts the engine once per process, converts tint values for the white-balance
// controls and turns old uncompressed textures into the compressed form. Stateless.
class QXRavxService {
public:
    static inline const QString kSupportFolderName = QStringLiteral("QuorBeck Software");
    static inline const QString kLogsFolderName = QStringLiteral("Logs");
    static inline const QString kCamerasProfilesListName = QStringLiteral("/CamerasProfiles.plist");
    static inline const QString kUserCameraProfilesFolder = QStringLiteral("/Adobe/CameraRaw/CameraProfiles");
    static inline const QString kBundledCameraProfilesFolder = QStringLiteral("/CameraProfiles");
    static inline const QString kCompressedImageDataExtension = QStringLiteral("ravxcompressedimagedata");

    static void ravxInit() { ravxInitWithResourcePath(std::nullopt); }
    // Builds the start-up context (support folder with its Logs folder, resources, the
    // camera-profile paths, the product code) and starts the engine with it.
    static void ravxInitWithResourcePath(const std::optional<QString>& resourcePath);
    // The context start-up would pass; the application support folder is the user's
    // generic data folder ($XDG_DATA_HOME), and the Logs folder is made on the way.
    static ravx::SRavxContext contextWithResourcePath(const std::optional<QString>& resourcePath);
    // The edition code the engine is told, from the application's name.
    static ravx::ApplicationContext applicationContextForName(const QString& applicationName);

    // The engine's tint mapping: `forward` turns an engine tint (as the temperature pickers
    // and the as-shot values give it) into the tint parameter's percent, else back.
    static float percentsTint(float tint, bool forward);

    // Writes the compressed form of the uncompressed texture at `path` into the same
    // folder under a new name; that file name, or nothing (logged) on any failure.
    static std::optional<QString> compressRavximagedataAtPath(const QString& path);
};
