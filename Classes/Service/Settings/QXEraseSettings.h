#pragma once

#include "QXBaseSettings.h"
#include "QXInputEvent.h"

#include <QRectF>

class QXAppStateService;

// The object-erase tool of a document.
class QXEraseSettings : public QXBaseSettings {
public:
    static inline const QString kQXEraseSettingsModeDidChangeNotification
        = QStringLiteral("kQXEraseSettingsModeDidChangeNotification");
    static inline const QString kQXEraseSettingsHandModeDidChangeNotification
        = QStringLiteral("kQXEraseSettingsHandModeDidChangeNotification");
    static inline const QString kQXEraseSettingsModeNeedInvalidateCursorNotification
        = QStringLiteral("kQXEraseSettingsModeNeedInvalidateCursorNotification");
    enum DrawMode { DrawNone = 0, DrawBrush = 1, DrawErase = 2, DrawPolygon = 3, DrawMotion = 4 };
    // Brush size range: minimum, maximum, default.
    static constexpr int kQXEraseBrushSizeValues[3] = { 20, 200, 20 };

    explicit QXEraseSettings(QXAppStateService* appState) : m_appState(appState) { }

    QXAppStateService* appState() const { return m_appState; }
    double brushRadius() const { return m_brushRadius; }
    void setBrushRadius(double radius);
    int drawMode() const { return m_drawMode; }
    void setDrawMode(int mode);
    // Whole steps of 6 within the stepping range 10..100.
    static constexpr double kQXEraseStepRadiusMin = 10;
    static constexpr double kQXEraseStepRadiusMax = 100;
    void changeEraseBrushRadiusWithStep(qint64 step);
    bool isEraseBrushRadiusMin() const { return m_brushRadius == kQXEraseStepRadiusMin; }
    bool isEraseBrushRadiusMax() const { return m_brushRadius == kQXEraseStepRadiusMax; }
    // Draw mode 0 and the smallest stepping radius.
    void resetSettings();

    // The brush removes from the selection: draw mode erase, flipped while Option is held or a
    // tablet eraser is near.
    bool isEraseBrush() const { return (m_drawMode == DrawErase) != (m_optionPressed != m_tabletEraser); }
    // The visible image in canvas view points, where the polygon overlay lies.
    // Hand mode while the space bar is held; announced on a change.
    bool isHandMode() const { return m_handMode; }
    void setHandMode(bool handMode);
    QRectF polygonRect() const { return m_polygonRect; }
    void setPolygonRect(const QRectF& rect) { m_polygonRect = rect; }
    // The visible region of the cropped image, in its pixels.
    QRectF visibleRegion() const { return m_visibleRegion; }
    void setVisibleRegion(const QRectF& region) { m_visibleRegion = region; }
    bool isOptionPressed() const { return m_optionPressed; }
    bool isTabletEraser() const { return m_tabletEraser; }
    void flagsChanged(const QXInputEvent& event);
    void proximityChanged(const QXInputEvent& event);

private:
    bool drawsWithBrush() const { return m_drawMode == DrawBrush || m_drawMode == DrawErase; }

    QXAppStateService* m_appState = nullptr;
    double m_brushRadius = kQXEraseBrushSizeValues[2];
    int m_drawMode = DrawBrush;
    QRectF m_polygonRect;
    bool m_handMode = false;
    QRectF m_visibleRegion;
    bool m_optionPressed = false;
    bool m_tabletEraser = false;
};
