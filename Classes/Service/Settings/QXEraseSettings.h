#pragma once

#include "QXBaseSettings.h"
#include "QXInputEvent.h"

class QXAppStateService;

// The object-erase tool of a document.
class QXEraseSettings : public QXBaseSettings {
public:
    static inline const QString kQXEraseSettingsModeDidChangeNotification
        = QStringLiteral("kQXEraseSettingsModeDidChangeNotification");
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

    bool isOptionPressed() const { return m_optionPressed; }
    bool isTabletEraser() const { return m_tabletEraser; }
    void flagsChanged(const QXInputEvent& event);
    void proximityChanged(const QXInputEvent& event);

private:
    bool drawsWithBrush() const { return m_drawMode == DrawBrush || m_drawMode == DrawErase; }

    QXAppStateService* m_appState = nullptr;
    double m_brushRadius = kQXEraseBrushSizeValues[2];
    int m_drawMode = DrawBrush;
    bool m_optionPressed = false;
    bool m_tabletEraser = false;
};
