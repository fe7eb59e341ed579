/*
 * Asks a list of images for their bitmaps, one after another, and drops the answers. The list is
 * guarded by a mutex.
 */
#include "Classes/Canvas/ImageView/QXImagePrepareCGImageOperation.h"

std::shared_ptr<QXImagePrepareCGImageOperation>
QXImagePrepareCGImageOperation::operationWithImages(std::vector<std::shared_ptr<QXImageProtocol>> images)
{
    auto operation = std::make_shared<QXImagePrepareCGImageOperation>();
    operation->setImages(std::move(images));
    return operation;
}

std::vector<std::shared_ptr<QXImageProtocol>> QXImagePrepareCGImageOperation::images() const
{
    std::lock_guard lock(m_mutex);
    return m_images;
}

void QXImagePrepareCGImageOperation::setImages(std::vector<std::shared_ptr<QXImageProtocol>> images)
{
    std::lock_guard lock(m_mutex);
    m_images = std::move(images);
}

QXOperationQueue& QXImagePrepareCGImageOperation::sharedQueue()
{
    static QXOperationQueue queue(OperationName);
    return queue;
}

void QXImagePrepareCGImageOperation::main()
{
    if (!isCancelled()) {
        // images() answers a copy, so the mutex is not held during the slow decoding.
        for (const auto& image : images()) {
            if (image)
                (void)image->image();
            if (isCancelled())
                break;
        }
    }
    // Reached on every path, also when cancelled before the first image or part way.
    complete();
}
