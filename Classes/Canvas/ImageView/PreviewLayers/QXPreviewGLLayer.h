#pragma once

#include "Classes/Canvas/ImageView/Layers/QXLayer.h"
#include "Classes/Canvas/ImageView/PreviewLayers/QXPreviewLayerProtocol.h"

#include "ravx/core/ImageData.h"

class QXIPImage;

// The preview as float pixels: keeps the full-size float RGB image, merges tiles into it,
// and shows it through a texture of the image's size, 8-bit in the window's colour space
// (converted by the engine's colour transforms). A texture of unchanged size is refilled in
// place, and only where pixels changed (a whole image that says it kept the held one's pixels
// but for a part is converted and redrawn there only); a new size makes a new texture.
class QXPreviewGLLayer : public QXLayer, public QXPreviewLayerProtocol {
public:
    QXPreviewGLLayer();

    void updateWithImage(const std::shared_ptr<QXImageProtocol>& image, const QRectF& rect) override;
    // Takes the new pixels as they are; only `changed` of the texture is converted and redrawn.
    void updateWithChangedImage(const std::shared_ptr<QXImageProtocol>& image, const QRectF& changed) override;
    // Nearest when the delegate says so (the image is magnified), else linear.
    void updateMagnificationFilter() override;
    QXLayer& layer() override { return *this; }

    std::shared_ptr<QXIPImage> image() const { return m_image; }
    // The held pixels (tiles merged) as the image holds them, clamped only on the way to the
    // texture; null without an image with pixel data.
    std::shared_ptr<const ravx::RGBImageData> pixelData() const { return m_pixels; }
    int oldWidth() const { return m_oldWidth; }
    int oldHeight() const { return m_oldHeight; }
    // The texture's name: 0 for none, a new one each time a texture is made.
    quint32 tex() const { return m_tex; }
    QImage texture() const { return m_texture; }

    // The texture is opaque: once made, it covers the bounds.
    bool drawsOpaqueBounds() const override;
    // Uploads what changed, then draws the texture over the bounds (top row at the top).
    void drawInContext(QPainter& painter, const QRectF& clip) override;
    // What drawing does first: brings the texture up to date with the pixels.
    void uploadTextureIfNeeded();

private:
    void markDirty(const QRect& rowsFromTop);
    // A result that kept the held pixels but for a part of them (as the engine tells of a
    // change of masks alone) takes the changed road; answers whether it did.
    bool followsShown(const std::shared_ptr<QXImageProtocol>& image);

    std::shared_ptr<QXIPImage> m_image;
    std::shared_ptr<const ravx::RGBImageData> m_pixels;
    // Tiles write into a copy of their own, made on the first tile after a whole image.
    bool m_ownsPixels = false;
    // The pixels are clamped as they are converted (tiles come clamped; clamping them again
    // changes nothing).
    bool m_clampPixels = false;
    int m_oldWidth = 0;
    int m_oldHeight = 0;
    quint32 m_tex = 0;
    QImage m_texture;
    QRect m_dirty; // in texture rows from the top
};
