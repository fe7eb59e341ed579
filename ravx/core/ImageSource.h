#pragma once

#include "ravx/core/ImageData.h"
#include "ravx/core/ImageMetadata.h"
#include "ravx/core/Listener.h"
#include "ravx/core/StreamedPixels.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace ravx {

// How far a source has been read: the stages of a progressive load, the last one full.
enum ImageLoadState : int {
    ImageLoadStateNone = 0,     // nothing decoded yet
    ImageLoadStatePreview = 1,  // an embedded or quick preview, smaller than the image
    ImageLoadStateHalfSize = 2, // a reduced decode (RAW half size)
    ImageLoadStateFull = 3,     // the full-resolution pixels
};

// Pixel data of one image with its metadata, colour profile and load state. A reader
// creates it and may replace the data as a progressive load advances; every accessor is
// safe from any thread and hands out shared references, never the lock.
class ImageSource {
public:
    ImageSource() = default;
    // A source whose pixels are all there (load state full, size that of the data).
    explicit ImageSource(std::shared_ptr<const RGBImageData> data, ImageMetadata metadata = {});
    // A source that will be filled in by a reader: the image's full pixel size is known.
    ImageSource(const _Size<int>& fullSize, ImageMetadata metadata);
    // A source whose full-resolution pixels are read from their file as they are asked for
    // (load state full, working values).
    ImageSource(std::shared_ptr<StreamedPixels> stream, ImageMetadata metadata);

    // The latest pixel data (may be smaller than size() before the load is full); never null.
    // A streamed source decodes its whole picture here, once (empty when that read fails).
    std::shared_ptr<const RGBImageData> imageData() const;
    // The rows of a streamed source while its whole picture has not been decoded; else null.
    std::shared_ptr<StreamedPixels> streamedPixels() const;
    // Whether a streamed source's file failed to give its pixels.
    bool readFailed() const;
    // Stands for the pixels in state hashes: it changes when they do, and a streamed source
    // keeps its identity when its whole picture is decoded (the pixels are the same).
    const void* pixelsIdentity() const;
    // Installs newer pixels and tells the update callback (on the calling thread, outside the lock).
    void setImageData(std::shared_ptr<const RGBImageData> data, ImageLoadState state);

    // The image's full pixel size, whatever stage the data is at.
    _Size<int> size() const;
    ImageDataColorProfileType colorProfile() const;
    ImageLoadState getLoadState() const;

    ImageMetadata metadata() const;
    void setMetadata(ImageMetadata metadata);

    void setUpdateCallback(ListenerPtr listener);
    ListenerPtr updateCallback() const;

    // Tells the update callback that `rect` of the image changed (RectZero: all).
    void notifyUpdate(const _Rect<int>& rect = RectZero) const;

    // A reader that goes on to the full pixels after an early stage says so first; it ends
    // either with full data (setImageData) or with abandonCompletion (failed, cancelled).
    void beginCompletion();
    void abandonCompletion();
    bool isCompleting() const;
    // Returns once no completion is under way: what needs every pixel (an export) waits here;
    // a completion held back is started first.
    void waitForCompletion() const;
    // A completion may be held back so that an early stage's first renders have the cores:
    // `start` runs once, at startHeldCompletion or when someone waits for the full pixels.
    void holdCompletionStart(std::function<void()> start);
    void startHeldCompletion() const;
    bool hasHeldCompletion() const;

private:
    mutable std::mutex m_mutex;
    mutable std::mutex m_decodeMutex; // one whole decode of a streamed source at a time
    mutable std::condition_variable m_completed;
    bool m_completing = false;
    mutable std::function<void()> m_heldStart;
    mutable std::shared_ptr<const RGBImageData> m_data = std::make_shared<const RGBImageData>(); // a streamed source fills it when asked
    std::shared_ptr<StreamedPixels> m_stream;
    mutable bool m_streamDecoded = false;
    _Size<int> m_size {};
    ImageLoadState m_state = ImageLoadStateNone;
    ImageMetadata m_metadata;
    ListenerPtr m_listener;
};

using ImageSourcePtr = std::shared_ptr<ImageSource>;

} // namespace ravx
