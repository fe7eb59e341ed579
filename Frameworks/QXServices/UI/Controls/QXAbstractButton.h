#pragma once

#include "Frameworks/QXServices/UI/Controls/QXButtonCell.h"

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

#include <functional>
#include <memory>

// The application's button: painted by itself, with a pushed state (the look
// of a button whose popover or mode is open), optional images per state, a
// pictogram, a hyperlink look and the identifier of the command it stands for.
class QXAbstractButton : public QAbstractButton {
public:
    explicit QXAbstractButton(QWidget* parent = nullptr);

    bool pushed() const { return m_pushed; }
    bool isPushed() const { return m_pushed; }
    virtual void setPushed(bool pushed);

    // The enabled state that mouse handling honours (the pushed look stays drawable when disabled).
    bool buttonEnabled() const { return isEnabled(); }

    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString& identifier) { m_identifier = identifier; }

    void setImage(const QPixmap& image)
    {
        m_image = image;
        updateGeometry();
        update();
    }
    void setPushedImage(const QPixmap& image)
    {
        m_pushedImage = image;
        update();
    }
    void setPictogram(const QPixmap& pictogram)
    {
        m_pictogram = pictogram;
        updateGeometry();
        update();
    }
    QPixmap image() const { return m_image; }

    // The cell that places the title (the whole bounds without one).
    const QXButtonCell* cell() const { return m_cell.get(); }
    void setCell(std::shared_ptr<const QXButtonCell> cell)
    {
        m_cell = std::move(cell);
        update();
    }

    QPointF textOffset() const { return m_textOffset; }
    void setTextOffset(QPointF offset)
    {
        m_textOffset = offset;
        update();
    }
    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor& color)
    {
        m_fontColor = color;
        update();
    }
    void setMouseOverFontColor(const QColor& color)
    {
        m_mouseOverFontColor = color;
        update();
    }
    void setPushedFontColor(const QColor& color)
    {
        m_pushedFontColor = color;
        update();
    }
    void setBackgroundColors(const QColor& normal, const QColor& hover, const QColor& pushed);
    void setCornerRadius(double radius)
    {
        m_cornerRadius = radius;
        update();
    }
    void setBordered(bool bordered)
    {
        m_bordered = bordered;
        update();
    }

    bool isHyperlink() const { return m_hyperlink; }
    void setHyperlink(bool hyperlink);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    bool isMouseOver() const { return m_mouseOver; }

private:
    bool m_pushed = false;
    bool m_mouseOver = false;
    bool m_hyperlink = false;
    bool m_bordered = true;
    QString m_identifier;
    QPixmap m_image, m_pushedImage, m_pictogram;
    QPointF m_textOffset;
    std::shared_ptr<const QXButtonCell> m_cell;
    QColor m_fontColor, m_mouseOverFontColor, m_pushedFontColor;
    QColor m_background, m_hoverBackground, m_pushedBackground;
    double m_cornerRadius = 4;
};
