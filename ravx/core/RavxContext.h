#pragma once

#include <string>

namespace ravx {

// Which edition of the application started the engine.
enum ApplicationContext : int {
    ApplicationContextEditionLegacy = 0,
    ApplicationContextZevrane2018 = 1,
    ApplicationContextEditionClassic = 2,
    ApplicationContextZevrane = 3,
};

// What the application tells the engine at start-up, fields in this order.
struct SRavxContext {
    // Where the engine keeps its own data; its "Logs" folder is the engine's log folder.
    std::string supportFolder;
    // The engine's resource folder.
    std::string resourcesFolder;
    struct CameraProfilesPaths {
        std::string camerasProfilesList;   // resources + "/CamerasProfiles.plist"
        std::string userProfilesFolder;    // the user's own camera-profile folder
        std::string bundledProfilesFolder; // resources + "/CameraProfiles"
    } cameraProfilesPaths;
    ApplicationContext applicationContext = ApplicationContextZevrane2018;

    static constexpr const char* kLogsFolderName = "Logs";
    std::string logFolder() const { return supportFolder.empty() ? std::string() : supportFolder + "/" + kLogsFolderName; }
};

// Starts the engine: stores the context, installs the engine thread pool as OpenCV's
// parallel backend and makes the colour profiles. Called once per process before any
// other engine object is made; a later call replaces the stored context.
void ravxInit(const SRavxContext& context);

// Whether ravxInit has run, and a copy of the context it was given (empty before).
bool ravxIsInitialized();
SRavxContext ravxContext();

} // namespace ravx
