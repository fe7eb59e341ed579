#pragma once

#include "Classes/Canvas/ImageView/Layers/QXRestrictedBoundsLayer.h"
#include "Platform/QXNotificationObserver.h"

#include <QString>

#include <memory>
#include <optional>

class QXImageProtocol;
class QXLayerProtocol;
struct QXNotification;

// The live picture of one image layer while it is transformed: drawn by the layer's own
// transform and crop, faded by its amount, cut by its mask (stretched over this layer) and
// composited onto what lies below through its blend mode. It sits over the transform
// background and shares its original bounds (cropped-canvas pixels, y-up). A transform change
// of the model layer ("kQXLayerDidChangeTransformNotification") re-places the picture at once.
class QXTransformedImageMaskLayer : public QXRestrictedBoundsLayer {
public:
    QXTransformedImageMaskLayer(const std::shared_ptr<QXLayerProtocol>& imageLayer,
                                const std::shared_ptr<QXImageProtocol>& mask,
                                const std::shared_ptr<QXImageProtocol>& transformedImagePreview);
    ~QXTransformedImageMaskLayer() override;

    // The compositing filter's name for a blend-mode identifier, or empty (composited normally).
    static QString compositingFilterNameForBlendMode(const QString& identifier);

    std::shared_ptr<QXLayerProtocol> imageLayer() const { return m_imageLayer.lock(); }
    QXRestrictedBoundsLayer& transformedImagePreviewLayer() const { return *m_transformedImagePreviewLayer; }
    // The plain layer holding the mask image; none without a mask. Its frame follows this
    // layer's bounds.
    QXLayer* mask() const { return m_mask.get(); }
    QString compositingFilter() const { return m_compositingFilter; }
    QString blendModeIdentifier() const { return m_blendModeIdentifier; }

    void setOBounds(const QRectF& bounds) override;
    void adjustTransformedImagePreviewLayerTransform();
    void observeNotificationsFromImageLayer(const std::shared_ptr<QXLayerProtocol>& layer);
    void stopObservingNotificationsFromImageLayer(const std::shared_ptr<QXLayerProtocol>& layer);
    void layerTransformDidChange(const QXNotification& notification);

    void setBounds(const QRectF& bounds) override;

private:
    std::weak_ptr<QXLayerProtocol> m_imageLayer;
    std::unique_ptr<QXRestrictedBoundsLayer> m_transformedImagePreviewLayer;
    std::unique_ptr<QXLayer> m_mask;
    QString m_blendModeIdentifier;
    QString m_compositingFilter;
    // Whether the mask hides any part of the picture (a mask opaque all over cuts nothing).
    bool m_maskCuts = false;
    QXNotificationObserver m_transformObserver;
};
