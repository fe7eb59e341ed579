#pragma once

#include "QXBaseSettings.h"
#include "QXInputEvent.h"

// The mask brush of a document.
class QXBrushSettings : public QXBaseSettings {
public:
    static inline const QString kQXBrushSettingsShowMaskDidChangeNotification
        = QStringLiteral("kQXBrushSettingsShowMaskDidChangeNotification");
    static inline const QString kQXBrushSettingsDidChangeNotification
        = QStringLiteral("kQXBrushSettingsDidChangeNotification");

    int drawState() const { return m_drawState; } // 0 draw, 1 erase
    void setDrawState(int state);
    // Each setter clamps into its triple; a value other than the current one (before the
    // clamp) posts the cursor and settings notifications.
    double brushRadius() const { return m_brushRadius; }
    void setBrushRadius(double radius);
    double softness() const { return m_softness; }
    void setSoftness(double softness);
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    // Radius ± 6, softness ± 10, opacity ± 1 per step, in single precision.
    void changeBrushRadiusWithStep(double step);
    void changeSoftnessWithStep(double step);
    void changeOpacityWithStep(double step);
    // Radius, opacity and softness back to their defaults.
    void resetSettings();
    // The radius truncated to whole pixels at a bound; the softness exactly at one.
    bool isBrushRadiusMin() const { return qint64(m_brushRadius) == sizeValues().minimum; }
    bool isBrushRadiusMax() const { return qint64(m_brushRadius) == sizeValues().maximum; }
    bool isSoftnessMin() const { return m_softness == softnessValues().minimum; }
    bool isSoftnessMax() const { return m_softness == softnessValues().maximum; }
    bool showMask() const { return m_showMask; }
    void setShowMask(bool show);

    // The brush removes from the mask: draw state 1, flipped while Option is held or a tablet
    // eraser is near.
    bool isEraseBrush() const { return (m_drawState == 1) != (m_optionPressed != m_tabletEraser); }
    // Pen pressure scales the opacity, the radius.
    bool penAdjustOpacity() const { return m_penAdjustOpacity; }
    void setPenAdjustOpacity(bool adjust) { m_penAdjustOpacity = adjust; }
    bool penAdjustRadius() const { return m_penAdjustRadius; }
    void setPenAdjustRadius(bool adjust) { m_penAdjustRadius = adjust; }
    bool isOptionPressed() const { return m_optionPressed; }
    bool isTabletEraser() const { return m_tabletEraser; }
    void flagsChanged(const QXInputEvent& event);
    void proximityChanged(const QXInputEvent& event);

private:
    int m_drawState = 0;
    void postValueChange();

    double m_brushRadius = 50.0;
    double m_softness = 100.0;
    double m_opacity = 100.0;
    bool m_showMask = false;
    bool m_penAdjustOpacity = false;
    bool m_penAdjustRadius = false;
    bool m_optionPressed = false;
    bool m_tabletEraser = false;
};
