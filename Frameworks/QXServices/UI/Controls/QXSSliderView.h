#pragma once

#include "Frameworks/QXServices/UI/Controls/Formatters/QXFormatter.h"

#include <QCursor>
#include <QGradientStops>
#include <QWidget>

class QLineEdit;

#include <functional>
#include <memory>
#include <optional>

// A titled slider with its value text: the control of every effect parameter.
// The value lives in [minimumValue, maximumValue]; the track can be a gradient
// with marked stop positions; the fill runs from `fillFromValue` (the minimum
// unless set) to the knob. A user change calls `didChangeBlock` and, when the
// drag ends, `didEndChangingBlock`; during that last call `state()` is Ended.
// Dragging with Shift held moves the knob a tenth as fast, for fine values.
class QXSSliderView : public QWidget {
public:
    enum State { Began = 0, Changed = 1, Ended = 2 };

    explicit QXSSliderView(QWidget* parent = nullptr);

    double minimumValue() const { return m_min; }
    double maximumValue() const { return m_max; }
    double defaultValue() const { return m_default; }
    double value() const { return m_value; }
    void setMinimumValue(double value);
    void setMaximumValue(double value);
    void setDefaultValue(double value)
    {
        m_default = value;
        update();
    }
    // Moves the knob without calling the change blocks.
    void setValue(double value);
    void setFillValueFrom(std::optional<double> value)
    {
        m_fillFrom = value;
        update();
    }

    quint64 type() const { return m_type; }
    void setType(quint64 type)
    {
        m_type = type;
        update();
    }
    State state() const { return m_state; }

    QString title() const { return m_title; }
    void setTitle(const QString& title)
    {
        m_title = title;
        update();
    }
    void setTitleFont(const QFont& font)
    {
        m_titleFont = font;
        updateGeometry();
        update();
    }
    void setValueFont(const QFont& font)
    {
        m_valueFont = font;
        updateGeometry();
        update();
    }

    void setNumberFormatter(std::shared_ptr<QXFormatter> formatter)
    {
        m_formatter = std::move(formatter);
        update();
    }
    std::shared_ptr<QXFormatter> numberFormatter() const { return m_formatter; }
    // Maps the stored value to the number the text shows (e.g. an exposure shown in stops).
    void setValueMapper(std::function<double(double)> mapper)
    {
        m_mapper = std::move(mapper);
        update();
    }
    void setHidesValueAtDefault(bool on)
    {
        m_hideAtDefault = on;
        update();
    }

    void setTrackGradient(const QGradientStops& stops)
    {
        m_gradient = stops;
        update();
    }
    QGradientStops trackGradient() const { return m_gradient; }
    void setStopPositions(const QList<double>& values)
    {
        m_stops = values;
        update();
    }

    // Off: no fill between the fill origin and the knob (parameters that do not mark a changed value).
    void setFillEnabled(bool on)
    {
        m_fillEnabled = on;
        update();
    }
    bool fillEnabled() const { return m_fillEnabled; }
    // Called with true when the pointer enters the slider and false when it leaves.
    void setHighlightedCallback(std::function<void(bool)> callback) { m_highlighted = std::move(callback); }

    void setDidChangeBlock(std::function<void(double)> block) { m_didChange = std::move(block); }
    void setDidEndChangingBlock(std::function<void(double)> block) { m_didEnd = std::move(block); }
    void setSlidingCursor(const QCursor& cursor) { m_slidingCursor = cursor; }
    std::optional<QCursor> slidingCursor() const { return m_slidingCursor; }

    // The knob's rectangle in this view; `flipped` answers it in y-up coordinates.
    QRectF knobRectFlipped(bool flipped) const;
    QRectF trackRect() const;
    // Value of a point along the track (clamped to the range, as the knob is) and back.
    double valueForPosition(double x) const;
    double positionForValue(double value) const;

    // The text shown for the current value.
    QString valueText() const;
    // Where the value text is drawn; a double click there types a value.
    QRectF valueTextRect() const;

    // Typing a value: a field over the value text, Return takes the number (in the shown units,
    // through the number formatter when there is one; clamped to the range), Escape leaves the
    // value as it was. A double click on the value, Return or a typed digit start it.
    void beginTyping(const QString& typed = QString());
    bool isTyping() const { return m_editor != nullptr; }
    QLineEdit* typingField() const { return m_editor; }
    // The stored value of a shown text; nothing for a text that is no number.
    std::optional<double> valueForText(const QString& text) const;

    QSize sizeHint() const override { return QSize(180, 38); }
    QSize minimumSizeHint() const override { return QSize(80, 38); }

protected:
    // Users of a change: the common work, then the hook of subclasses.
    virtual void sliderDidChangeValue(double value, State state);
    // Last filter over the value text.
    virtual QString validateStringValue(const QString& text) const { return text; }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void userChange(double value, State state);
    void commitTyping();
    void endTyping();
    double unmapped(double shown) const;
    double clamped(double value) const;
    void beginDrag(const QMouseEvent* event);

    double m_min = 0, m_max = 100, m_default = 0, m_value = 0;
    std::optional<double> m_fillFrom;
    quint64 m_type = 0;
    State m_state = Ended;
    bool m_dragging = false;
    // Where the pointer and the value stood when the drag last changed pace (Shift drags finely).
    double m_dragAnchorX = 0, m_dragAnchorValue = 0;
    bool m_fineDrag = false;
    // A press on the value text waits: a click there types, a drag from there slides.
    std::optional<QPointF> m_textPress;
    QLineEdit* m_editor = nullptr;
    QString m_title;
    QFont m_titleFont, m_valueFont;
    std::shared_ptr<QXFormatter> m_formatter;
    std::function<double(double)> m_mapper;
    bool m_hideAtDefault = false;
    QGradientStops m_gradient;
    QList<double> m_stops;
    std::function<void(double)> m_didChange, m_didEnd;
    std::function<void(bool)> m_highlighted;
    bool m_fillEnabled = true;
    std::optional<QCursor> m_slidingCursor;
};
