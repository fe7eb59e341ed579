#pragma once

#include "QXBaseSettings.h"
#include "QXInputEvent.h"

#include <QCursor>
#include <QRectF>

#include <memory>
#include <mutex>

class QXAppStateService;
class QXIPLayer;

// The object-erase tool of a document: how pointer input becomes the erase selection (draw
// mode), the brush radius, the hand mode, the Option and tablet-eraser flips, and where the
// polygon overlay lies. A plain object, not one of the brush family: it holds no softness or
// opacity, and erase strokes are always hard and full.
class QXEraseSettings {
public:
    static inline const QString kQXEraseSettingsModeDidChangeNotification
        = QStringLiteral("kQXEraseSettingsModeDidChangeNotification");
    static inline const QString kQXEraseSettingsHandModeDidChangeNotification
        = QStringLiteral("kQXEraseSettingsHandModeDidChangeNotification");
    static inline const QString kQXEraseSettingsModeNeedInvalidateCursorNotification
        = QStringLiteral("kQXEraseSettingsModeNeedInvalidateCursorNotification");
    static inline const QString& QXCursorDidChangeNotification = QXBaseSettings::QXCursorDidChangeNotification;

    enum DrawMode { DrawNone = 0, DrawBrush = 1, DrawErase = 2, DrawPolygon = 3, DrawMotion = 4 };
    // The bar's size popover, as diameters: minimum, maximum, default.
    static constexpr int kQXEraseBrushSizeValues[3] = { 20, 200, 20 };
    // The radius the steps keep to, and the one a new or reset tool starts with.
    static constexpr double kQXEraseStepRadiusMin = 10;
    static constexpr double kQXEraseStepRadiusMax = 100;
    static constexpr double kQXEraseInitialRadius = 10;

    explicit QXEraseSettings(QXAppStateService* appState);

    QXAppStateService* appState() const { return m_appState; }
    void setAppState(QXAppStateService* appState) { m_appState = appState; }

    int drawMode() const { return m_drawMode; }
    // Announced only when the mode changes.
    void setDrawMode(int mode);
    void showBrushMode() { setDrawMode(DrawBrush); }
    void showEraseMode() { setDrawMode(DrawErase); }
    void showPoligonMode() { setDrawMode(DrawPolygon); }
    void hidePoligonMode() { setDrawMode(DrawBrush); }
    void showMotionMode() { setDrawMode(DrawMotion); }

    double brushRadius() const { return m_brushRadius; }
    // Stored unclamped (the callers that step or size clamp); announced on a change, a NaN
    // always counting as one.
    void setBrushRadius(double radius);
    // ± 6 points per step in single precision, kept to 10…100 (a NaN gives 100).
    void changeEraseBrushRadiusWithStep(qint64 step);
    bool isEraseBrushRadiusMin() const { return m_brushRadius == kQXEraseStepRadiusMin; }
    bool isEraseBrushRadiusMax() const { return m_brushRadius == kQXEraseStepRadiusMax; }
    // Draw mode 0 and the initial radius.
    void resetSettings();

    // Space bar held: the canvas pans. Announced on a change.
    bool isHandMode() const { return m_handMode; }
    void setHandMode(bool handMode);

    // Option flips the brush direction: a press and its release come back to where they began.
    bool altPressed() const { return m_altPressed; }
    void setAltPressed(bool pressed);
    bool tabletEraserActivated() const { return m_tabletEraserActivated; }
    void setTabletEraserActivated(bool activated) { m_tabletEraserActivated = activated; }
    // The brush removes from the selection: erase mode, inverted by a pen's eraser end.
    bool isEraseBrush() const { return (m_drawMode == DrawErase) != m_tabletEraserActivated; }
    // Whether Alt is down at this moment.
    static bool optionKeyPressed();

    // The visible image in canvas view points (the polygon view's frame) and the image region,
    // in pixels, that it shows. Read and written whole, from any thread.
    QRectF polygonRect() const;
    void setPolygonRect(const QRectF& rect);
    QRectF visibleRegion() const;
    void setVisibleRegion(const QRectF& region);

    // Brush ring (modes 1 and 2, hard, at twice the radius), cross for the polygon, arrow else.
    QCursor eraseCursorInEraseMode() const { return eraseCursorInEraseModeForAdjustMode(false); }
    QCursor eraseCursorInEraseModeForAdjustMode(bool adjust) const;
    void invalidateCursor();
    // In erase direction a layer without a mask gets one, so there is something to take from.
    void prepareMaskOfLayer(const std::shared_ptr<QXIPLayer>& layer) const;

    // Forwarded by the app state in mode 5; both act only in draw modes 1 and 2.
    void flagsChanged(const QXInputEvent& event);
    void proximityChanged(const QXInputEvent& event);

private:
    bool drawsWithBrush() const { return m_drawMode == DrawBrush || m_drawMode == DrawErase; }

    QXAppStateService* m_appState = nullptr;
    int m_drawMode = DrawNone;
    double m_brushRadius = kQXEraseInitialRadius;
    bool m_handMode = false;
    bool m_altPressed = false;
    bool m_tabletEraserActivated = false;
    mutable std::mutex m_rectsLock;
    QRectF m_polygonRect;
    QRectF m_visibleRegion;
};
