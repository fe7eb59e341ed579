#pragma once

#include "Frameworks/QXClasses/QXComputeUnitProtocol.h"
#include "QXCore/Services/ImageIO/QXExifInfo.h"
#include "ravx/core/Image.h"
#include "ravx/metadata/QuorbeckExifData.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// The one process-wide reader that turns image files into engine images. Four
// switches shape every read and go to the engine as one flag word; nothing is
// cached here but one read ahead. Reads run on the calling thread; cancelling works from
// any thread.
class QXImageReader : public QXComputeUnitProtocol, public std::enable_shared_from_this<QXImageReader> {
public:
    // Made once, registered with the compute-units manager, all switches on.
    static std::shared_ptr<QXImageReader> sharedReader();
    // A reader of its own (registered too); tests use it to keep the shared one untouched.
    static std::shared_ptr<QXImageReader> create();

    bool isUseNewOpenMethod() const { return m_useNewOpenMethod; }
    void setUseNewOpenMethod(bool on) { m_useNewOpenMethod = on; }
    bool isApplyRawDevelop() const { return m_applyRawDevelop; }
    void setApplyRawDevelop(bool on) { m_applyRawDevelop = on; }
    bool isFineDenoise() const { return m_fineDenoise; }
    void setFineDenoise(bool on) { m_fineDenoise = on; }
    bool isFastRawPreview() const { return m_fastRawPreview; }
    void setFastRawPreview(bool on) { m_fastRawPreview = on; }

    // The flag word of one read: the engine's base bits, plus the open-method and
    // fine-denoise switches, plus RAW develop and fast preview as asked for this read.
    int32_t readFlags(bool applyRawDevelop, bool fastRawPreview) const;

    // While one lives on a thread, a read there that shows an early stage holds the full
    // decode back (so the early stage's first renders have the cores) until the source's
    // startHeldCompletion, a wait for the full pixels, or kHeldCompletionTimeoutMs later.
    class CompletionHold {
    public:
        explicit CompletionHold(bool hold);
        ~CompletionHold();
        CompletionHold(const CompletionHold&) = delete;
        CompletionHold& operator=(const CompletionHold&) = delete;

    private:
        bool m_saved;
    };
    static constexpr int kHeldCompletionTimeoutMs = 2000;

    // Empty when the file cannot be read or the read was cancelled.
    ravx::ImagePtr readImageWithPath(const QString& path, bool applyRawDevelop, bool fastRawPreview);
    // RAW develop as the switch says.
    ravx::ImagePtr readImageWithPath(const QString& path, bool fastRawPreview);

    // Starts reading a file on a worker for a read of the same file and flags that follows
    // soon (a batch reads its next file while the current one renders and is written). One
    // read ahead at a time: a newer one, forgetReadAhead or cancelAll drops the one before.
    // The next readImageWithPath of that file takes its image, waiting for it, when the file
    // is unchanged since; otherwise that read reads the file as always.
    void readAhead(const QString& path, bool fastRawPreview);
    void forgetReadAhead();
    // Whether the read ahead has read its file (or there is none), for a wait on it.
    bool readAheadIsDone();

    void cancelReadImage();
    // Every read in progress returns empty soon after; returns at once.
    void cancelAll();
    // Cancels every read and, once the engine has no read running, calls
    // `completion` with this reader on a worker thread.
    void cancelWithCompletionHandler(std::function<void(QXComputeUnitProtocol&)> completion) override;

    // The engine's record, or the default one (-1 numbers) for a file without metadata.
    static ravx::QuorbeckExifData readQuorbeckExif(const QString& path);
    static QXExifInfo exifInfoFromQuorbeckExif(const ravx::QuorbeckExifData& exif);
    // The summary of a bracket: its middle file's, with the shutter range over every file.
    static QXExifInfo exifInfoForBracketWithPaths(const QStringList& paths);

private:
    QXImageReader() = default;
    static void completeInBackground(const ravx::ImagePtr& image, const std::string& file, int32_t flags);
    struct ReadAhead;
    // The read ahead of this file and flags, taken out of its slot; null when there is none.
    std::shared_ptr<ReadAhead> takeReadAhead(const std::string& file, int32_t flags);
    std::mutex m_readAheadMutex;
    std::shared_ptr<ReadAhead> m_readAhead;
    std::atomic<bool> m_useNewOpenMethod { true };
    std::atomic<bool> m_applyRawDevelop { true };
    std::atomic<bool> m_fineDenoise { true };
    std::atomic<bool> m_fastRawPreview { true };
};
