/*
 * Holds one image's pixels behind a mutex, whether they were given whole, installed stage by stage
 * by a reader, or decoded from a stream on first demand. A streamed source goes one way, from
 * stream to whole picture, unless setImageData replaces both. A reader that will go past an early
 * stage calls beginCompletion, and waitForCompletion then blocks until full data or
 * abandonCompletion clears that flag. Listeners and held starts are called with the lock released,
 * since they may call back into the source.
 */
#include "ravx/core/ImageSource.h"

#include <utility>

namespace ravx {

ImageSource::ImageSource(std::shared_ptr<const RGBImageData> data, ImageMetadata metadata)
    : m_metadata(std::move(metadata))
{
    if (data)
        m_data = std::move(data);
    m_size = m_data->size();
    m_state = ImageLoadStateFull;
}

ImageSource::ImageSource(const _Size<int>& fullSize, ImageMetadata metadata)
    : m_size(fullSize), m_metadata(std::move(metadata))
{
}

ImageSource::ImageSource(std::shared_ptr<StreamedPixels> stream, ImageMetadata metadata)
    : m_stream(std::move(stream)), m_metadata(std::move(metadata))
{
    m_size = m_stream ? m_stream->size() : _Size<int> {};
    m_state = ImageLoadStateFull;
}

std::shared_ptr<const RGBImageData> ImageSource::imageData() const
{
    std::shared_ptr<StreamedPixels> stream;
    {
        std::lock_guard lock(m_mutex);
        if (!m_stream || m_streamDecoded)
            return m_data;
        stream = m_stream;
    }
    // Callers that arrive during a decode queue here instead of decoding again, while m_mutex
    // stays free so that size() or metadata() need not wait for the file. The order is
    // m_decodeMutex first, then m_mutex.
    std::lock_guard decoding(m_decodeMutex);
    {
        std::lock_guard lock(m_mutex);
        // Looks again because the previous holder may have finished the decode, or setImageData
        // may have dropped the stream.
        if (m_stream != stream || m_streamDecoded)
            return m_data;
    }
    auto whole = stream->decodeWhole();
    {
        std::lock_guard lock(m_mutex);
        // Pixels installed during the decode win, and the old stream's result is thrown away. A
        // null result still sets the flag, so a failed read is not repeated and m_data stays as it
        // was.
        if (m_stream == stream && !m_streamDecoded) {
            if (whole)
                m_data = std::move(whole);
            m_streamDecoded = true;
        }
    }
    // From now on the renders read the whole picture: the chunks are not needed.
    stream->dropCache();
    std::lock_guard lock(m_mutex);
    return m_data;
}

std::shared_ptr<StreamedPixels> ImageSource::streamedPixels() const
{
    std::lock_guard lock(m_mutex);
    return m_streamDecoded ? nullptr : m_stream;
}

bool ImageSource::readFailed() const
{
    std::lock_guard lock(m_mutex);
    return m_stream && m_stream->failed();
}

const void* ImageSource::pixelsIdentity() const
{
    std::lock_guard lock(m_mutex);
    return m_stream ? static_cast<const void*>(m_stream.get()) : static_cast<const void*>(m_data.get());
}

void ImageSource::setImageData(std::shared_ptr<const RGBImageData> data, ImageLoadState state)
{
    {
        std::lock_guard lock(m_mutex);
        m_data = data ? std::move(data) : std::make_shared<const RGBImageData>();
        // New pixels replace what the file would have given.
        m_stream.reset();
        m_streamDecoded = false;
        m_state = state;
        // An early stage keeps a size already known: a 1000x750 preview of a 4000x3000 image
        // leaves size() at 4000x3000.
        if (state == ImageLoadStateFull || m_size.isEmpty())
            m_size = m_data->size();
        if (state == ImageLoadStateFull)
            m_completing = false;
    }
    m_completed.notify_all();
    notifyUpdate(RectZero);
}

_Size<int> ImageSource::size() const
{
    std::lock_guard lock(m_mutex);
    return m_size;
}

ImageDataColorProfileType ImageSource::colorProfile() const
{
    std::lock_guard lock(m_mutex);
    if (m_stream && !m_streamDecoded)
        return ColorProfileWorking;
    return m_data->colorProfile();
}

ImageLoadState ImageSource::getLoadState() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

ImageMetadata ImageSource::metadata() const
{
    std::lock_guard lock(m_mutex);
    return m_metadata;
}

void ImageSource::setMetadata(ImageMetadata metadata)
{
    std::lock_guard lock(m_mutex);
    m_metadata = std::move(metadata);
}

void ImageSource::setUpdateCallback(ListenerPtr listener)
{
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

ListenerPtr ImageSource::updateCallback() const
{
    std::lock_guard lock(m_mutex);
    return m_listener;
}

void ImageSource::notifyUpdate(const _Rect<int>& rect) const
{
    if (const ListenerPtr listener = updateCallback())
        listener->update(rect);
}

void ImageSource::beginCompletion()
{
    std::lock_guard lock(m_mutex);
    // A source already full sets no flag, or waiters would block with no load left to clear it.
    m_completing = m_state != ImageLoadStateFull;
}

void ImageSource::abandonCompletion()
{
    {
        std::lock_guard lock(m_mutex);
        m_completing = false;
    }
    m_completed.notify_all();
}

bool ImageSource::isCompleting() const
{
    std::lock_guard lock(m_mutex);
    return m_completing;
}

void ImageSource::holdCompletionStart(std::function<void()> start)
{
    std::lock_guard lock(m_mutex);
    m_heldStart = std::move(start);
}

void ImageSource::startHeldCompletion() const
{
    std::function<void()> start;
    {
        std::lock_guard lock(m_mutex);
        // Taking the function out under the lock makes it run once even when two threads get here
        // together.
        start = std::exchange(m_heldStart, nullptr);
    }
    // Outside the lock: starting may touch the source again.
    if (start)
        start();
}

bool ImageSource::hasHeldCompletion() const
{
    std::lock_guard lock(m_mutex);
    return bool(m_heldStart);
}

void ImageSource::waitForCompletion() const
{
    // Must come before the wait, or a held start that nobody else triggers would leave this thread
    // blocked.
    startHeldCompletion();
    std::unique_lock lock(m_mutex);
    m_completed.wait(lock, [this] { return !m_completing; });
}

} // namespace ravx
