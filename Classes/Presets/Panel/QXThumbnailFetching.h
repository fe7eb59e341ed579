#pragma once

#include "Frameworks/QXClasses/QXAsyncOperation.h"
#include "Platform/QXError.h"

#include <QImage>

#include <mutex>
#include <optional>

// The source of one thumbnail's delivery: a render or a cache read. Neither sets an error.
class QXThumbnailFetching : public QXAsyncOperation {
public:
    QImage image() const
    {
        std::lock_guard lock(m_imageMutex);
        return m_image;
    }
    std::optional<QXError> error() const { return std::nullopt; }

protected:
    void setImage(const QImage& image)
    {
        std::lock_guard lock(m_imageMutex);
        m_image = image;
    }

private:
    mutable std::mutex m_imageMutex;
    QImage m_image;
};
