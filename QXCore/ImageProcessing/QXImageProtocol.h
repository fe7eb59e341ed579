#pragma once

#include "QXCore/ImageProcessing/QXAsyncImageProtocol.h"

#include <QImage>
#include <QtGlobal>

// A result image as the interface shows it, without knowing its class.
class QXImageProtocol : public QXAsyncImageProtocol {
public:
    virtual quint64 imageWidth() const = 0;
    virtual quint64 imageHeight() const = 0;
    // The bitmap, made once; a null image when there is nothing to show.
    virtual QImage image() const = 0;
    // An image that is ready at once hands it over on the calling thread.
    void getImage(ImageHandler handler) const override
    {
        if (handler)
            handler(image());
    }
};
