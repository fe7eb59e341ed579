#pragma once

#include <QRectF>

// The geometry a button draws its title in: a 16-point line, 4 points above the bounds' middle.
class QXButtonCell {
public:
    static constexpr double kTitleHeight = 16;
    static constexpr double kTitleRaise = 4;

    virtual ~QXButtonCell() = default;
    // `bounds`: the button's own rectangle, where the platform would draw the title.
    virtual QRectF titleRectForBounds(const QRectF& bounds) const
    {
        return QRectF(
            bounds.x(), (bounds.height() - kTitleHeight) * 0.5 - kTitleRaise, bounds.width(), kTitleHeight);
    }
};
