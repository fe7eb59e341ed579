#pragma once

#include "QXBaseSettings.h"
#include "QXInputEvent.h"

// The mask brush of a document: draw or erase, the mask overlay, the Option-key and
// tablet-eraser flips, steps, and the notifications the bars and the canvas follow.
class QXBrushSettings : public QXBaseSettings {
public:
    static inline const QString kQXBrushSettingsStateDidChangeNotification
        = QStringLiteral("kQXBrushSettingsStateDidChangeNotification");
    static inline const QString kQXBrushSettingsShowMaskDidChangeNotification
        = QStringLiteral("kQXBrushSettingsShowMaskDidChangeNotification");
    static inline const QString kQXBrushSettingsDidChangeNotification
        = QStringLiteral("kQXBrushSettingsDidChangeNotification");

    // 0 draw, 1 erase (2: the bar shows neither pushed). Always stored and announced.
    int drawState() const { return m_drawState; }
    void setDrawState(int state);

    // A value other than the current one (compared before the clamp) posts the cursor and
    // settings notifications, even when the clamp leaves the stored value as it was.
    using QXBaseSettings::brushRadius;
    using QXBaseSettings::opacity;
    using QXBaseSettings::softness;
    void setBrushRadius(double radius) override;
    void setSoftness(double softness) override;
    void setOpacity(double opacity) override;
    // Radius ± 6, softness ± 10, opacity ± 1 per step, in single precision.
    void changeBrushRadiusWithStep(double step);
    void changeSoftnessWithStep(double step);
    void changeOpacityWithStep(double step);
    // The radius truncated to whole pixels at a bound; the softness exactly at one.
    bool isBrushRadiusMin() const { return qint64(brushRadius()) == sizeValues().minimum; }
    bool isBrushRadiusMax() const { return qint64(brushRadius()) == sizeValues().maximum; }
    bool isSoftnessMin() const { return softness() == softnessValues().minimum; }
    bool isSoftnessMax() const { return softness() == softnessValues().maximum; }
    bool showMask() const { return m_showMask; }
    void setShowMask(bool show);

    // Erasing: the erase state, inverted while a tablet pen's eraser end is near.
    bool isEraseBrush() const override { return (m_drawState == 1) != m_tabletEraserActivated; }

    // Option (Alt) held flips draw and erase; releasing it flips back.
    bool altPressed() const { return m_altPressed; }
    void setAltPressed(bool pressed);
    bool tabletEraserActivated() const { return m_tabletEraserActivated; }
    // Whether Option is down at this moment.
    static bool optionKeyPressed();
    void flagsChanged(const QXInputEvent& event);
    void proximityChanged(const QXInputEvent& event);

private:
    void postValueChange();

    int m_drawState = 0;
    bool m_showMask = false;
    bool m_altPressed = false;
    bool m_tabletEraserActivated = false;
};
