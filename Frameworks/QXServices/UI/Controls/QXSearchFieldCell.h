#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QLineEdit;
class QPainter;

// How the search field draws: a search button on black with the picture "search_icon" (a drawn
// magnifier while the resources have none), no cancel button, and the centred look: while the
// field is empty and not edited, the button and the placeholder sit together in the middle.
class QXSearchFieldCell {
public:
    static inline const QString kSearchIconName = QStringLiteral("search_icon");
    static constexpr double kButtonSide = 16;
    static constexpr double kButtonInset = 4;
    static constexpr double kButtonGap = 4;

    QXSearchFieldCell();

    bool isCenteredLook() const { return true; }
    bool hasCancelButton() const { return false; }
    QColor searchButtonBackgroundColor() const { return Qt::black; }
    const QPixmap& searchButtonImage() const { return m_searchImage; }

    // Sets the field up as loading it from its interface file did: no cancel (clear) button.
    void awakeFromNib(QLineEdit* field) const;
    // The button's square in `bounds`; `centredTextWidth` > 0 places it beside a centred text.
    QRectF searchButtonRectForBounds(const QRectF& bounds, double centredTextWidth) const;
    void drawSearchButton(QPainter& painter, const QRectF& rect) const;

private:
    QPixmap m_searchImage;
};
