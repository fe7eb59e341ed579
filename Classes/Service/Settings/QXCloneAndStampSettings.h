#pragma once

#include "QXBaseSettings.h"

// The clone-and-stamp brush of a document.
class QXCloneAndStampSettings : public QXBaseSettings {
public:
    static inline const QString QXCloneAndStampBrushRadiusDidChange = QStringLiteral("QXCloneAndStampBrushRadiusDidChange");
    static inline const QString QXCloneAndStampSoftnessDidChange = QStringLiteral("QXCloneAndStampSoftnessDidChange");
    static inline const QString QXCloneAndStampOpacityDidChange = QStringLiteral("QXCloneAndStampOpacityDidChange");
    static inline const QString kQXBrushControlPresetButtonPressedNotification
        = QStringLiteral("kQXBrushControlPresetButtonPressedNotification");
    static inline const QString QXCloneAndStampDidApply = QStringLiteral("QXCloneAndStampDidApply");
    static inline const QString QXCloneAndStampEraseModeDidChange = QStringLiteral("QXCloneAndStampEraseModeDidChange");
    static inline const QString QXCloneAndStampHandModeDidChange = QStringLiteral("QXCloneAndStampHandModeDidChange");

    // Setters clamp into the triples and post their notification on a change.
    double brushRadius() const { return m_brushRadius; }
    void setBrushRadius(double radius);
    double softness() const { return m_softness; }
    void setSoftness(double softness);
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    // Whole steps: radius ± 6 within 5..200, softness ± 10 within 0..100.
    void changeCloneBrushRadiusWithStep(qint64 step);
    void changeCloneSoftnessWithStep(qint64 step);
    bool isCloneBrushRadiusMin() const { return m_brushRadius == sizeValues().minimum; }
    bool isCloneBrushRadiusMax() const { return m_brushRadius == sizeValues().maximum; }
    bool isCloneSoftnessMin() const { return m_softness == softnessValues().minimum; }
    bool isCloneSoftnessMax() const { return m_softness == softnessValues().maximum; }
    void resetSettings();

    // Pen pressure scales the opacity, the radius.
    bool penAdjustOpacity() const { return m_penAdjustOpacity; }
    void setPenAdjustOpacity(bool adjust) { m_penAdjustOpacity = adjust; }
    bool penAdjustRadius() const { return m_penAdjustRadius; }
    void setPenAdjustRadius(bool adjust) { m_penAdjustRadius = adjust; }
    // Announced on a change.
    bool isEraseMode() const { return m_eraseMode; }
    void setEraseMode(bool eraseMode);
    // Hand mode while the space bar is held.
    bool isHandMode() const { return m_handMode; }
    void setTemporaryHandMode(bool handMode);

private:
    double m_brushRadius = 50;
    double m_softness = 100;
    double m_opacity = 100;
    bool m_penAdjustOpacity = false;
    bool m_penAdjustRadius = false;
    bool m_eraseMode = false;
    bool m_handMode = false;
};
