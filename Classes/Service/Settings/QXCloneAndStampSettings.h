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
    static inline const QString QXCloneAndStampAdjustModeDidChange = QStringLiteral("QXCloneAndStampAdjustModeDidChange");

    // Radius 50 (5…200), softness 100, opacity 100 (0…100).
    QXCloneAndStampSettings();

    // Setters clamp into the triples and post their notification on a change.
    using QXBaseSettings::brushRadius;
    using QXBaseSettings::opacity;
    using QXBaseSettings::softness;
    void setBrushRadius(double radius) override;
    void setSoftness(double softness) override;
    void setOpacity(double opacity) override;
    // Whole steps: radius ± 6 within 5..200, softness ± 10 within 0..100.
    void changeCloneBrushRadiusWithStep(qint64 step);
    void changeCloneSoftnessWithStep(qint64 step);
    bool isCloneBrushRadiusMin() const { return brushRadius() == sizeValues().minimum; }
    bool isCloneBrushRadiusMax() const { return brushRadius() == sizeValues().maximum; }
    bool isCloneSoftnessMin() const { return softness() == softnessValues().minimum; }
    bool isCloneSoftnessMax() const { return softness() == softnessValues().maximum; }

    // Announced on a change.
    bool isEraseMode() const { return m_eraseMode; }
    void setEraseMode(bool eraseMode);
    // Hand mode while the space bar is held.
    bool isHandMode() const { return m_handMode; }
    void setTemporaryHandMode(bool handMode);
    // A flag with its own notification and no other effect.
    bool isAdjustMode() const { return m_adjustMode; }
    void setAdjustMode(bool adjustMode);
    // The cursor operations pick the erase ring from it.
    bool isEraseBrush() const override { return m_eraseMode; }
    // Asks the canvas to apply the painting (posts "QXCloneAndStampDidApply", always).
    void apply();

private:
    bool m_eraseMode = false;
    bool m_handMode = false;
    bool m_adjustMode = false;
};
