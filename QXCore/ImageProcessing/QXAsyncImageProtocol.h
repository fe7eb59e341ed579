#pragma once

#include <QImage>

#include <functional>

// An image whose bitmap may still have to be made.
class QXAsyncImageProtocol {
public:
    using ImageHandler = std::function<void(const QImage&)>;

    virtual ~QXAsyncImageProtocol() = default;

    // Hands the bitmap to `handler`: at once on the calling thread when it is ready, else from
    // a background thread once made. Nothing without a handler.
    virtual void getImage(ImageHandler handler) const = 0;
};
