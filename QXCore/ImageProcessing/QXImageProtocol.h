#pragma once

#include <QImage>
#include <QtGlobal>

// A result image as the interface shows it, without knowing its class.
class QXImageProtocol {
public:
    virtual ~QXImageProtocol() = default;
    virtual quint64 imageWidth() const = 0;
    virtual quint64 imageHeight() const = 0;
    // The bitmap, made once; a null image when there is nothing to show.
    virtual QImage image() const = 0;
};
