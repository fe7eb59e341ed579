#include "QXCore/Services/ImageIO/QXImageReader.h"

#include <algorithm>
#include <utility>

#include "Frameworks/QXClasses/QXComputeUnitsManager.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXOperationQueue.h"
#include "ravx/io/ImageReader.h"

#include <QFile>

#include <sys/stat.h>

#include <chrono>
#include <future>

namespace {
thread_local bool t_holdCompletions = false;
} // namespace

QXImageReader::CompletionHold::CompletionHold(bool hold)
    : m_saved(std::exchange(t_holdCompletions, hold))
{
}

QXImageReader::CompletionHold::~CompletionHold()
{
    t_holdCompletions = m_saved;
}

std::shared_ptr<QXImageReader> QXImageReader::sharedReader()
{
    static const std::shared_ptr<QXImageReader> reader = create();
    return reader;
}

std::shared_ptr<QXImageReader> QXImageReader::create()
{
    std::shared_ptr<QXImageReader> reader(new QXImageReader);
    QXComputeUnitsManager::sharedManager().registerComputeUnit(reader);
    return reader;
}

int32_t QXImageReader::readFlags(bool applyRawDevelop, bool fastRawPreview) const
{
    int32_t flags = ravx::ImageReader::ReadFlagsBase;
    if (applyRawDevelop)
        flags += ravx::ImageReader::ReadFlagRawDevelop;
    if (m_useNewOpenMethod)
        flags += ravx::ImageReader::ReadFlagNewOpenMethod;
    if (m_fineDenoise)
        flags += ravx::ImageReader::ReadFlagFineDenoise;
    if (fastRawPreview)
        flags += ravx::ImageReader::ReadFlagFastRawPreview;
    return flags;
}

namespace {

// What tells one state of a file from another: a file rewritten or replaced since it was read
// ahead differs in one of these.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified {};
    bool operator==(const FileStamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec
            && modified.tv_nsec == o.modified.tv_nsec;
    }
};

std::optional<FileStamp> stampOf(const std::string& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return std::nullopt;
    return FileStamp { info.st_dev, info.st_ino, info.st_size, info.st_mtim };
}

ravx::ImagePtr readEngineImage(const std::string& file, int32_t flags)
{
    // The engine is cancelled through cancelAll(); this flag is only the one the call needs.
    return ravx::ImageReader::instance()->readImage(file, { 0, 0 }, flags, std::make_shared<std::atomic<bool>>(false));
}

} // namespace

struct QXImageReader::ReadAhead {
    std::string file;
    int32_t flags = 0;
    std::optional<FileStamp> stamp; // taken before the read began
    std::shared_future<ravx::ImagePtr> image;
};

void QXImageReader::readAhead(const QString& path, bool fastRawPreview)
{
    // One at a time, so a batch holds at most one picture beyond the one it works on.
    static QXOperationQueue* const queue = new QXOperationQueue(QStringLiteral("QXImageReader.readAhead"));
    auto ahead = std::make_shared<ReadAhead>();
    ahead->file = QFile::encodeName(path).toStdString();
    ahead->flags = readFlags(m_applyRawDevelop, fastRawPreview);
    ahead->stamp = stampOf(ahead->file);
    auto promise = std::make_shared<std::promise<ravx::ImagePtr>>();
    ahead->image = promise->get_future().share();
    {
        std::lock_guard lock(m_readAheadMutex);
        m_readAhead = ahead;
    }
    queue->addOperation([promise, file = ahead->file, flags = ahead->flags] {
        promise->set_value(readEngineImage(file, flags)); // the engine's read returns empty, never throws
    });
}

void QXImageReader::forgetReadAhead()
{
    std::lock_guard lock(m_readAheadMutex);
    m_readAhead.reset();
}

bool QXImageReader::readAheadIsDone()
{
    std::lock_guard lock(m_readAheadMutex);
    return !m_readAhead || m_readAhead->image.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::shared_ptr<QXImageReader::ReadAhead> QXImageReader::takeReadAhead(const std::string& file, int32_t flags)
{
    std::lock_guard lock(m_readAheadMutex);
    if (!m_readAhead || m_readAhead->file != file || m_readAhead->flags != flags)
        return nullptr;
    return std::exchange(m_readAhead, nullptr);
}

ravx::ImagePtr QXImageReader::readImageWithPath(
    const QString& path, bool applyRawDevelop, bool fastRawPreview)
{
    const std::string file = QFile::encodeName(path).toStdString();
    const int32_t flags = readFlags(applyRawDevelop, fastRawPreview);
    ravx::ImagePtr image;
    if (const auto ahead = takeReadAhead(file, flags)) {
        try {
            image = ahead->image.get();
        } catch (const std::future_error&) {
            // The worker went before it ran (the process is ending): read here.
        }
        // A file changed while or since it was read ahead is read again.
        if (image && (!ahead->stamp || ahead->stamp != stampOf(file)))
            image.reset();
    }
    if (!image)
        image = readEngineImage(file, flags);
    if (image && image->getLoadState() != ravx::ImageLoadStateFull)
        completeInBackground(image, file, readFlags(applyRawDevelop, false));
    return image;
}

void QXImageReader::completeInBackground(const ravx::ImagePtr& image, const std::string& file, int32_t flags)
{
    // The early stage shows at once; the full pixels follow on a worker and replace it, which
    // the source's listener (the document's processor) hears as a load-state change. Held
    // weakly: a document closed meanwhile is not kept alive by its own completion.
    // One completion at a time: a full decode takes every core and, for a RAW, a few hundred
    // megabytes. Never destroyed, so quitting never waits for a development under way.
    static QXOperationQueue* const completions = new QXOperationQueue(QStringLiteral("QXImageReader.completion"));
    const std::weak_ptr<ravx::ImageSource> weak = image->source();
    image->source()->beginCompletion();
    auto start = [weak, file, flags] {
        completions->addOperation([weak, file, flags] {
            if (weak.expired())
                return;
            auto pixels = ravx::ImageReader::instance()->readImageData(file, { 0, 0 }, flags);
            const auto source = weak.lock();
            if (!source)
                return;
            if (pixels)
                source->setImageData(std::move(pixels), ravx::ImageLoadStateFull);
            else
                source->abandonCompletion();
        });
    };
    if (!t_holdCompletions) {
        start();
        return;
    }
    image->source()->holdCompletionStart(std::move(start));
    // Started anyway should nobody show the early stage.
    qxdispatch::afterMs(kHeldCompletionTimeoutMs, [weak] {
        if (const auto source = weak.lock())
            source->startHeldCompletion();
    });
}

ravx::ImagePtr QXImageReader::readImageWithPath(const QString& path, bool fastRawPreview)
{
    return readImageWithPath(path, m_applyRawDevelop, fastRawPreview);
}

void QXImageReader::cancelReadImage()
{
    cancelAll();
}

void QXImageReader::cancelAll()
{
    forgetReadAhead();
    ravx::ImageReader::instance()->cancelAll();
}

void QXImageReader::cancelWithCompletionHandler(std::function<void(QXComputeUnitProtocol&)> completion)
{
    cancelAll();
    // Waiting happens off the caller's thread: the manager may ask from the main thread.
    std::weak_ptr<QXImageReader> weak = weak_from_this();
    qxdispatch::asyncGlobal([weak, completion = std::move(completion)] {
        ravx::ImageReader::instance()->waitForAllTasks();
        if (auto self = weak.lock(); self && completion)
            completion(*self);
    });
}

ravx::QuorbeckExifData QXImageReader::readQuorbeckExif(const QString& path)
{
    const auto exif = ravx::ImageReader::instance()->readMetadata(QFile::encodeName(path).toStdString());
    return exif ? *exif : ravx::QuorbeckExifData {};
}

QXExifInfo QXImageReader::exifInfoForBracketWithPaths(const QStringList& paths)
{
    if (paths.isEmpty())
        return exifInfoFromQuorbeckExif({});
    QXExifInfo info = exifInfoFromQuorbeckExif(readQuorbeckExif(paths.at(paths.size() / 2)));
    double low = -1, high = -1;
    for (const QString& path : paths) {
        const double shutter = readQuorbeckExif(path).shutterSpeed;
        if (!(shutter > 0))
            continue;
        low = low < 0 ? shutter : std::min(low, shutter);
        high = std::max(high, shutter);
    }
    info.setMinShutter(low);
    info.setMaxShutter(high);
    return info;
}

QXExifInfo QXImageReader::exifInfoFromQuorbeckExif(const ravx::QuorbeckExifData& exif)
{
    QXExifInfo info;
    info.setIsoSpeed(exif.isoSpeed);
    info.setShutterSpeed(exif.shutterSpeed);
    info.setFNumber(exif.fNumber);
    info.setFocaleLen(exif.focalLength);
    info.setEv(exif.ev);
    info.setMinFocalLen(exif.minFocalLength);
    info.setMaxFocalLen(exif.maxFocalLength);
    info.setMinShutter(exif.minShutter);
    info.setMaxShutter(exif.maxShutter);
    info.setIsAppleCamera(exif.isAppleCamera);
    info.setIsRaw(exif.isRaw);
    info.setIsHDR(exif.isHDR);
    info.setExtension(QString::fromLocal8Bit(exif.extension.c_str()));
    info.setCameraName(QString::fromStdString(exif.cameraName));
    info.setCameraModel(QString::fromStdString(exif.cameraModel));
    info.setLcpAvailable(exif.hasLensProfile());
    return info;
}
