#pragma once

#include "QXFilterSettings.h"

#include "Platform/QXNotificationObserver.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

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
    static inline const QString kOverlayBlendModeIdentifier = QStringLiteral("Overlay");
    static inline const QString kBrushOpacityParameterIdentifier = QStringLiteral("A");
    static constexpr double kNeutralMaskValue = 0.5;

    // Listens for presets set on its filter layer or the layers above it, which wipe the strokes.
    QXDodgeBurnSettings();
    ~QXDodgeBurnSettings() override;
    QXDodgeBurnSettings(const QXDodgeBurnSettings&) = delete;
    QXDodgeBurnSettings& operator=(const QXDodgeBurnSettings&) = delete;

    ValueTriple sizeValues() const override { return { 5, 200, 50 }; }

    int state() const { return m_state; }
    // Always announced; a new state brings back its own radius, strength and softness.
    void setState(int state);
    double brushRadius() const override { return m_brushRadius; }
    void setBrushRadius(double radius) override;
    double strength() const { return m_strength; }
    void setStrength(double strength);
    double softness() const override { return m_softness; }
    void setSoftness(double softness) override;

    // Radius ± 6 within 5..200, strength ± 5 within 1..100 (dodge and burn only), softness ± 10.
    void changeBrushRadiusWithStep(qint64 step);
    void changeStrengthWithStep(qint64 step);
    void changeSoftnessWithStep(qint64 step);
    bool isBrushRadiusMin() const { return m_brushRadius == 5; }
    bool isBrushRadiusMax() const { return m_brushRadius == 200; }
    bool isSoftnessMin() const { return m_softness == 0; }
    bool isSoftnessMax() const { return m_softness == 100; }

    // The remembered values of each state; plain storage.
    double dodgeRadius() const { return m_radiuses[1]; }
    void setDodgeRadius(double value) { m_radiuses[1] = value; }
    double burnRadius() const { return m_radiuses[2]; }
    void setBurnRadius(double value) { m_radiuses[2] = value; }
    double eraseRadius() const { return m_radiuses[0]; }
    void setEraseRadius(double value) { m_radiuses[0] = value; }
    double dodgeStrength() const { return m_strengths[1]; }
    void setDodgeStrength(double value) { m_strengths[1] = value; }
    double burnStrength() const { return m_strengths[2]; }
    void setBurnStrength(double value) { m_strengths[2] = value; }
    double dodgeSoftness() const { return m_softnesses[1]; }
    void setDodgeSoftness(double value) { m_softnesses[1] = value; }
    double burnSoftness() const { return m_softnesses[2]; }
    void setBurnSoftness(double value) { m_softnesses[2] = value; }
    double eraseSoftness() const { return m_softnesses[0]; }
    void setEraseSoftness(double value) { m_softnesses[0] = value; }
    double strengthForState(int state) const;
    double radiusForState(int state) const;
    double softnessForState(int state) const;

    // The state table: the mask's brush mode (2 erase, 1 dodge, 0 burn) and the canvas cursor
    // (0 plain, 2 plus, 1 minus); nothing for a state outside it.
    static std::optional<quint64> brushModeForState(int state);
    static int cursorTypeForState(int state);
    // The brush radius as a fraction of the shorter canvas side at the view's scale, computed
    // in single precision as the mask takes it.
    static float relativeBrushRadius(double radius, const QSizeF& canvasSize, double scale);

    // The painted layer: the last sublayer of the settings' layer (the overlay).
    std::shared_ptr<QXIPLayer> dodgeBurnLayer() const;
    // A brush layer without a mask gets one at the neutral grey, with the overlay switched off
    // until the first stroke.
    void prepareDodgeLayer();
    // Takes every stroke back: the mask neutral again, the overlay off until the next stroke.
    void resetDodgeBurnMask();
    // One sample of a stroke.
    void updateWithValues(const Values& values);

private:
    void presetDidSet(const QXNotification& notification);
    void refillMask(bool cancelStroke);

    int m_state = 1;
    double m_brushRadius = 50;
    double m_strength = 50;
    double m_softness = 100;
    double m_radiuses[3] = { 50, 50, 50 };  // erase, dodge, burn
    double m_strengths[3] = { 100, 50, 50 };
    double m_softnesses[3] = { 100, 100, 100 };
    QXNotificationObserver m_presetObserver;
};
