#pragma once

#include "QXBaseSettings.h"

// The clone-and-stamp brush of a document.
class QXCloneAndStampSettings : public QXBaseSettings {
public:
    static inline const QString QXCloneAndStampBrushRadiusDidChange = QStringLiteral("QXCloneAndStampBrushRadiusDidChange");
    static inline const QString QXCloneAndStampSoftnessDidChange = QStringLiteral("QXCloneAndStampSoftnessDidChange");
    static inline const QString QXCloneAndStampOpacityDidChange = QStringLiteral("QXCloneAndStampOpacityDidChange");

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

private:
    double m_brushRadius = 50;
    double m_softness = 100;
    double m_opacity = 100;
};
