#pragma once

#include "Classes/Canvas/Tools/QXEraseModeControllerProtocol.h"
#include "Classes/Tools/Erase/QXPolygonView.h"
#include "Platform/QXNotificationObserver.h"

#include <QPointer>
#include <QTransform>

#include <memory>
#include <vector>

class QXMainModelProtocol;

// The erase tool's polygon selection: shows the polygon view over the visible image in draw
// mode 3 (not while the space bar pans), and adds each closed polygon to the erase layer's mask
// as one "%@: Polygonal Mask" step.
class QXEraseModeController : public QXEraseModeControllerProtocol, public QXPolygonViewDelegate {
public:
    static inline const QString kPolygonalMaskActionKey = QStringLiteral("Polygonal Mask");

    QXEraseModeController() = default;
    ~QXEraseModeController() override;

    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    void setContainer(QWidget* container) override;
    void hide() override;
    void updatePolygonFrame() override;

    void validatePolygonView();
    void showPolygonView();
    void hidePolygonView();
    QXPolygonView* polygonView() const { return m_polygonView; }

    void polygonViewPoligonPath(QXPolygonView& view, const QPainterPath& path) override;

    // View points (top-left origin) to mask pixels (rows from the top) for a view of `bounds`
    // showing the picture region `visibleRegion` (pixels, origin at the bottom left) of a canvas
    // `canvasHeight` high, the picture turned by the EXIF `orientation`.
    static QTransform viewToImageTransform(quint64 orientation, const QRectF& bounds, const QRectF& visibleRegion,
                                           double canvasHeight);

private:
    void drawModeDidChange();
    // The erase settings' polygon rectangle (the image view's y-up points) in the container.
    QRectF polygonFrameInContainer() const;

    std::shared_ptr<QXMainModelProtocol> m_mainModel;
    QPointer<QWidget> m_container;
    QPointer<QXPolygonView> m_polygonView;
    std::vector<QXNotificationObserver> m_observers;
};
