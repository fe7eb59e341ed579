/*
 * Looks up cameras and lenses in a lensfun database and returns results that own their data. A
 * lookup gives null at once if the database did not load; otherwise it holds a process-wide lock
 * while lensfun searches, copies what it needs from the first match and frees the result lists.
 * findLens only reduces the profile found by findProfile to its maker and model.
 */
#include "ravx/metadata/LensDatabase.h"

#include "ravx/metadata/LensProfileData.h"

#include <lensfun/lensfun.h>

#include <mutex>

namespace ravx {

struct LensDatabase::Data {
    lfDatabase db;
    bool loaded = false;
};

LensDatabase::LensDatabase(bool system) : m_data(std::make_unique<Data>())
{
    // A failed load is not reported here: loaded stays false and lookups then answer null.
    if (system)
        m_data->loaded = m_data->db.Load() == LF_NO_ERROR;
}

LensDatabase::~LensDatabase() = default;

LensDatabase& LensDatabase::shared()
{
    static LensDatabase database(true);
    return database;
}

std::unique_ptr<LensDatabase> LensDatabase::load(const std::string& path)
{
    // The constructor is private and out of reach for std::make_unique, hence the plain new.
    std::unique_ptr<LensDatabase> d(new LensDatabase(false));
    if (path.empty() || d->m_data->db.Load(path.c_str()) != LF_NO_ERROR)
        return nullptr;
    d->m_data->loaded = true;
    return d;
}

namespace {
std::string text(const lfMLstr s) { return s ? std::string(lf_mlstr_get(s)) : std::string(); }

// The library's lens lookup switches the process locale back and forth (setlocale is
// process-wide and not thread-safe), so lookups from several threads take turns.
std::mutex& lookupMutex()
{
    // One mutex serves all database objects, because the locale is common to the whole process and
    // a lock per object would not protect it.
    static std::mutex mutex;
    return mutex;
}
} // namespace

std::shared_ptr<const LensMapperReference> LensDatabase::findCamera(const std::string& maker,
                                                                    const std::string& model) const
{
    if (!m_data->loaded || maker.empty() || model.empty())
        return nullptr;
    std::lock_guard lock(lookupMutex());
    const lfCamera** cameras = m_data->db.FindCameras(maker.c_str(), model.c_str());
    std::shared_ptr<const LensMapperReference> found;
    if (cameras && cameras[0])
        found = std::make_shared<LensMapperReference>(LensMapperReference { text(cameras[0]->Maker), text(cameras[0]->Model) });
    // This frees the list only; the cameras in it belong to the database. The names have been
    // copied into strings by now.
    lf_free(cameras);
    return found;
}

std::shared_ptr<const LensMapperReference> LensDatabase::findLens(const std::string& cameraMaker,
                                                                  const std::string& cameraModel,
                                                                  const std::string& lensModel) const
{
    // findProfile takes the lookup lock itself. Taking it here as well would deadlock, since
    // std::mutex is not recursive.
    const auto profile = findProfile(cameraMaker, cameraModel, lensModel);
    return profile ? std::make_shared<LensMapperReference>(LensMapperReference { profile->maker(), profile->model() })
                   : nullptr;
}

std::shared_ptr<const LensProfile> LensDatabase::findProfile(const std::string& cameraMaker,
                                                             const std::string& cameraModel,
                                                             const std::string& lensModel) const
{
    if (!m_data->loaded || lensModel.empty())
        return nullptr;
    std::lock_guard lock(lookupMutex());
    const lfCamera** cameras = cameraMaker.empty() || cameraModel.empty()
        ? nullptr
        : m_data->db.FindCameras(cameraMaker.c_str(), cameraModel.c_str());
    // An unknown camera is no failure: the lens is then searched by its model name alone.
    const lfCamera* camera = cameras && cameras[0] ? cameras[0] : nullptr;
    const lfLens** lenses = m_data->db.FindLenses(camera, nullptr, lensModel.c_str());
    std::shared_ptr<const LensProfile> found;
    if (lenses && lenses[0]) {
        auto data = std::make_unique<LensProfile::Data>();
        data->lens = *lenses[0];
        // A camera with crop factor 1.5 gives 1.5 even if the lens was calibrated at 1.0. Without
        // a positive camera value the lens's own is used, and 1.0 when that is not positive
        // either.
        data->cropFactor = camera && camera->CropFactor > 0 ? camera->CropFactor
                                                            : (lenses[0]->CropFactor > 0 ? lenses[0]->CropFactor : 1.0f);
        data->maker = text(lenses[0]->Maker);
        data->model = text(lenses[0]->Model);
        found.reset(new LensProfile(std::move(data)));
    }
    lf_free(lenses);
    lf_free(cameras);
    return found;
}

} // namespace ravx

// lensfun keeps a few bytes of its database loading (inside glib) for the life of
// the process; LeakSanitizer is told so, and only so, wherever this engine is linked.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this hook by its unmangled name, so the C linkage and the exact spelling
    // matter.
    return "leak:liblensfun.so\nleak:libglib-2.0.so\n";
}
