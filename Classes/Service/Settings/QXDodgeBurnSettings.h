#pragma once

#include "QXFilterSettings.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

// The dodge-and-burn brush: state 0 erase, 1 dodge (lighten), 2 burn (darken),
// with the radius, strength and softness of the current state.
class QXDodgeBurnSettings : public QXFilterSettings {
public:
    // One drawn point as the canvas hands it over: drawing state (0 begin, 1 point, 2 end), the
    // point relative to the canvas, the view's scale, the canvas size in pixels and whether the
    // canvas shows a low-resolution pass.
    struct Values {
        qint64 drawingState = 0;
        QPointF point;
        double scale = 1;
        QSizeF canvasSize;
        bool lowRes = false;
    };
    static inline const QString QXDodgeBurnStateDidChangeNotification = QStringLiteral("QXDodgeBurnStateDidChangeNotification");
    static inline const QString QXDodgeBurnStrengthDidChangeNotification
        = QStringLiteral("QXDodgeBurnStrengthDidChangeNotification");

    ValueTriple sizeValues() const override { return { 5, 200, 50 }; }

    int state() const { return m_state; }
    // Always announced; a new state brings back its own radius, strength and softness.
    void setState(int state);
    double brushRadius() const { return m_brushRadius; }
    void setBrushRadius(double radius);
    double strength() const { return m_strength; }
    void setStrength(double strength);
    double softness() const { return m_softness; }
    void setSoftness(double softness);

    // Radius ± 6 within 5..200, strength ± 5 within 1..100 (dodge and burn only), softness ± 10.
    void changeBrushRadiusWithStep(qint64 step);
    void changeStrengthWithStep(qint64 step);
    void changeSoftnessWithStep(qint64 step);
    bool isBrushRadiusMin() const { return m_brushRadius == 5; }
    bool isBrushRadiusMax() const { return m_brushRadius == 200; }
    bool isSoftnessMin() const { return m_softness == 0; }
    bool isSoftnessMax() const { return m_softness == 100; }

    // The painted layer: the last filter of the settings' layer.
    std::shared_ptr<QXIPLayer> dodgeBurnLayer() const;
    // The dodge-and-burn tool gives these their work: prepare the painted layer when the mode
    // opens, and paint one point of a stroke.
    virtual void prepareDodgeLayer() { }
    virtual void updateWithValues(const Values&) { }

private:
    double strengthForState(int state) const;
    double radiusForState(int state) const;
    double softnessForState(int state) const;

    int m_state = 1;
    double m_brushRadius = 50;
    double m_strength = 50;
    double m_softness = 100;
    double m_radiuses[3] = { 50, 50, 50 };  // erase, dodge, burn
    double m_strengths[3] = { 100, 50, 50 };
    double m_softnesses[3] = { 100, 100, 100 };
};
