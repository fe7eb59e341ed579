#pragma once

#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"

#include <QColor>

// A button of the Touch Bar stand-in: its title is localised, it has an on state
// (a push-on push-off button flips it on every click, before its action runs), and
// a control that is on carries the accent as its bezel colour.
class QXTouchBarButton : public QXAbstractButton {
public:
    static inline const QColor kAccentColor = QColor(242, 162, 23);
    static inline const QColor kActionBlueColor = QColor(42, 130, 223);

    enum Type { MomentaryPushIn, PushOnPushOff };

    QXTouchBarButton(const QString& title, Type type, int width, QWidget* parent = nullptr);

    Type type() const { return m_type; }
    bool isOn() const { return m_on; }
    void setOn(bool on) { m_on = on; }
    // On with the accent bezel, or off with none.
    void setLit(bool on)
    {
        m_on = on;
        setBezelColor(on ? kAccentColor : QColor());
    }
    QColor bezelColor() const { return m_bezelColor; }
    void setBezelColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Type m_type;
    bool m_on = false;
    QColor m_bezelColor;
};
