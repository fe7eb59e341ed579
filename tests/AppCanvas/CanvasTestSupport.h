#pragma once

#include "QXCore/ImageProcessing/QXIPImage.h"

#include <QColor>
#include <QImage>

#include <functional>
#include <memory>

namespace canvastest {

// An 8-bit image whose pixel (x, y from the top) has the colour `fill` gives.
inline std::shared_ptr<QXIPImage> image(int w, int h, const std::function<QColor(int x, int y)>& fill)
{
    QImage bitmap(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bitmap.setPixelColor(x, y, fill(x, y));
    return std::make_shared<QXIPImage>(bitmap);
}

inline std::shared_ptr<QXIPImage> solid(int w, int h, const QColor& color)
{
    return image(w, h, [color](int, int) { return color; });
}

// Float RGB data in sRGB (so the texture shows the values as they are), rows from the top.
inline std::shared_ptr<QXIPImage> floatImage(int w, int h, const std::function<ravx::PixelRGB<float>(int, int)>& fill)
{
    auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { w, h }, ravx::ColorProfileSRGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            data->at(x, y) = fill(x, y);
    return QXIPImage::imageWithImageData(data);
}

} // namespace canvastest
