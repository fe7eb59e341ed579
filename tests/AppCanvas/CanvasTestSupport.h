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

#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/QXLayerProtocol.h"

namespace canvastest {

// An image layer as the transform preview reads it: picture and canvas size, amount, blend
// mode, transform and crop; a new transform is announced as the model layer announces it.
struct FakeImageLayer : QXLayerProtocol {
    QSizeF picture { 200, 100 };
    QSizeF canvas { 400, 300 };
    double opacity = 1.0;
    std::shared_ptr<QXBlendMode> mode = std::make_shared<QXBlendMode>();
    std::optional<QTransform> transform = QTransform();
    std::optional<QXTCropDescription> crop;

    QString identifier() const override { return QStringLiteral("FakeImageLayer"); }
    bool hidden() const override { return false; }
    QList<std::shared_ptr<QXLayerProtocol>> subLayers() const override { return {}; }
    std::shared_ptr<QXWorkspace> workspace() const override { return nullptr; }
    void setWorkspace(std::shared_ptr<QXWorkspace>) override { }
    QSizeF imageSize() const override { return picture; }
    QSizeF canvasSize() const override { return canvas; }
    double amount() const override { return opacity; }
    std::shared_ptr<QXBlendMode> blendMode() override { return mode; }
    std::optional<QTransform> affineTransform() const override { return transform; }
    std::optional<QXTCropDescription> cropDescription() const override { return crop; }
    void setAffineTransform(const std::optional<QTransform>& t)
    {
        transform = t;
        QXNotificationCenter::defaultCenter().post(kQXLayerDidChangeTransformNotification, notificationSender());
    }
};

} // namespace canvastest
