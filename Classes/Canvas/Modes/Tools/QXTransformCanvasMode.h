#pragma once

#include "Classes/Canvas/Modes/QXCanvasMode.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QTransform>

#include <optional>

class QXIPLayer;
class QXToolConfiguratorProtocol;
class QXTransformControlViewProtocol;

// Free transform (4): the tool's configurator prepares the layer's pictures and a temporary
// history (the step waits for it); once it reports, the layer's affine transform is drawn as
// three corners over the canvas, and dragged corners or typed size and angle turn back into the
// layer's transform and the option bar's values. Leaving cancels the temporary history behind
// the blur and waits for the cropped background.
class QXTransformCanvasMode : public QXCanvasMode {
public:
    using QXCanvasMode::QXCanvasMode;

    void transitStart(quint64 mode) override;
    bool rendersOwnRegion() const override { return true; }
    // The corner view shows the transformed layer over the saved background.
    bool refreshesOnProcessorChange() const override { return false; }
    bool showsCroppedBackground() const override { return false; }
    void preEscape(quint64 mode, std::shared_ptr<QXTransitHold> hold) override;
    void preEnter(quint64 mode, std::unique_ptr<QXTransitHold> hold) override;
    void visibleRegionMoved() override;
    void layout() override;
    void reset() override;

    // The configurator reported: the corners go up over the transformed layer.
    void configurationDidFinish();
    QXTransformControlViewProtocol* view();
    void validateViewVisibility();
    void configureView();
    void adjustView();
    QPointF imagePointToView(const QPointF& point);
    // Image points: the view's absolute top-left, bottom-left, bottom-right corners.
    QList<QPointF> newPoints();
    void updateWithNewPoints(const QList<QPointF>& points);
    void updateSettings();
    QSizeF transformedSize();
    void layerTransformDidChange();
    void lockStatusDidChange();
    // The option bar's typed size and angle (user info "width", "height", "angle").
    void typedParamDidChange(const QVariantMap& info);

    bool isConfigured() const { return m_configured; }
    std::shared_ptr<QXToolConfiguratorProtocol> configurator() const { return m_configurator; }
    std::shared_ptr<QXIPLayer> layer() const { return m_layer; }
    QSizeF imageSize() const { return m_imageSize; }

private:
    void stopObservingTransform();

    bool m_configured = false;
    std::shared_ptr<QXToolConfiguratorProtocol> m_configurator;
    std::shared_ptr<QXTransformControlViewProtocol> m_view;
    std::shared_ptr<QXIPLayer> m_layer;
    QSizeF m_imageSize;
    QSizeF m_canvasSize;
    std::optional<QTransform> m_affineTransform;
};
