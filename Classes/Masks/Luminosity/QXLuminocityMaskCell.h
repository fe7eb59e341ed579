#pragma once

#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXSView.h"

#include <QPointer>

#include <functional>

// One brightness zone of the luminosity bar: a numbered button over the zone's grey; its
// pushed state is the zone's selection.
class QXLuminocityMaskCell : public QXSView {
public:
    static constexpr int kWidth = 24;

    explicit QXLuminocityMaskCell(QWidget* parent = nullptr);

    qint64 number() const { return m_number; }
    // The title, its colour (white up to 5, dark from 6) and, on cells 0 and 1, a border.
    void setNumber(qint64 number);
    QXAbstractButton* button();
    // What a click on the zone runs.
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    QColor titleColor() const { return m_titleColor; }
    double borderWidth() const { return m_borderWidth; }
    QColor borderColor() const { return m_borderColor; }
    QSize sizeHint() const override { return { kWidth, 20 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 m_number = 0;
    QPointer<QXAbstractButton> m_button;
    std::function<void()> m_action;
    QColor m_titleColor = Qt::white;
    double m_borderWidth = 0;
    QColor m_borderColor;
};
