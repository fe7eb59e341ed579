#pragma once

#include <QCursor>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The settings of a brush-like tool: radius, softness and opacity inside their value
// triples, the pen-pressure flags, the brush cursor and a small brush icon. Tools
// that keep other values derive from it too and tell their observers when they change.
class QXBaseSettings {
public:
    static inline const QString QXCursorDidChangeNotification = QStringLiteral("QXCursorDidChangeNotification");

    using Observer = std::function<void(QXBaseSettings&)>;
    // Minimum, maximum and default, as whole numbers.
    struct ValueTriple {
        int minimum, maximum, defaultValue;
    };
    // The canvas draws brush cursors; it installs its maker at start (diameter, softness,
    // erase, adjust arrows). Until then the cursor is the cross.
    using BrushCursorMaker = std::function<QCursor(double diameter, double softness, bool erase, bool arrows)>;
    static void setBrushCursorMaker(BrushCursorMaker maker);
    // The installed maker's ring, or the cross before one is installed.
    static QCursor brushCursor(double diameter, double softness, bool erase, bool arrows);

    virtual ~QXBaseSettings() = default;

    // Bounds and default of the brush radius, softness and opacity (percent). Replacing a
    // triple does not clamp the current value again.
    virtual ValueTriple sizeValues() const { return m_sizeValues; }
    virtual ValueTriple softnessValues() const { return m_softnessValues; }
    virtual ValueTriple opacityValues() const { return m_opacityValues; }
    void setSizeValues(ValueTriple values) { m_sizeValues = values; }
    void setSoftnessValues(ValueTriple values) { m_softnessValues = values; }
    void setOpacityValues(ValueTriple values) { m_opacityValues = values; }

    // A value equal to the current one changes nothing; any other is clamped into its
    // triple and stored. Subclasses announce the change.
    virtual double brushRadius() const { return m_brushRadius; }
    virtual void setBrushRadius(double radius);
    virtual double softness() const { return m_softness; }
    virtual void setSoftness(double softness);
    virtual double opacity() const { return m_opacity; }
    virtual void setOpacity(double opacity);
    // Radius, then opacity, then softness back to their defaults, each through its setter.
    virtual void resetSettings();

    // Pen pressure scales every dab's radius / opacity.
    bool penAdjustRadius() const { return m_penAdjustRadius; }
    void setPenAdjustRadius(bool adjust) { m_penAdjustRadius = adjust; }
    bool penAdjustOpacity() const { return m_penAdjustOpacity; }
    void setPenAdjustOpacity(bool adjust) { m_penAdjustOpacity = adjust; }

    virtual bool isEraseBrush() const { return false; }

    // The brush ring at twice the radius; with the adjust arrows while a size, softness or
    // opacity control is dragged.
    QCursor currentBrushCursor() const { return currentBrushCursorInAdjustMode(false); }
    QCursor currentBrushCursorInAdjustMode(bool adjust) const;
    // A 100 × 100 picture of the brush shown at 11 × 11 points: orange when pushed, white
    // otherwise, its hard core and fade following the softness, its alpha the opacity.
    QImage brushImagePushed(bool pushed) const;

    // `value` + `factor` × `step` in single precision, kept inside [minimum, maximum];
    // a NaN sum becomes the maximum, as the step operations of every brush tool do.
    static double steppedValue(double value, double step, double factor, double minimum, double maximum);

    // Returns a token for removeObserver.
    int addObserver(Observer handleChangesWith);
    void removeObserver(int token);
    void notifyAboutChanges();

private:
    ValueTriple m_sizeValues { 5, 200, 50 };
    ValueTriple m_softnessValues { 0, 100, 100 };
    ValueTriple m_opacityValues { 0, 100, 100 };
    double m_brushRadius = 50.0;
    double m_softness = 100.0;
    double m_opacity = 100.0;
    bool m_penAdjustRadius = false;
    bool m_penAdjustOpacity = false;
    std::vector<std::pair<int, Observer>> m_observers;
    int m_nextToken = 1;
};
