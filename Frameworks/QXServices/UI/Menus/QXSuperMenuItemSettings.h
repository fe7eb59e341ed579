/*
 * Carries the colours, measures and image names an item's row is drawn with, as plain values with
 * defaults. Setters store what they are given, without a range check and without telling a view.
 * The menu view measures rows from these values in `reload` but reads them again at each paint, so
 * a new colour shows at the next repaint while a new height needs a reload.
 */
#pragma once

#include <QColor>
#include <QString>

// The look of the items of a super menu. A fresh object has the framework's
// neutral dark look; the application's styles change what they name.
class QXSuperMenuItemSettings {
public:
    const QColor& onStateColor() const { return m_onStateColor; }
    void setOnStateColor(const QColor& value) { m_onStateColor = value; }
    const QColor& offStateColor() const { return m_offStateColor; }
    void setOffStateColor(const QColor& value) { m_offStateColor = value; }
    const QColor& highlightStateColor() const { return m_highlightStateColor; }
    void setHighlightStateColor(const QColor& value) { m_highlightStateColor = value; }
    const QColor& selectionColor() const { return m_selectionColor; }
    void setSelectionColor(const QColor& value) { m_selectionColor = value; }
    double disabledStateAlpha() const { return m_disabledStateAlpha; }
    void setDisabledStateAlpha(double value) { m_disabledStateAlpha = value; }
    const QColor& separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const QColor& value) { m_separatorColor = value; }
    double separatorLineWidth() const { return m_separatorLineWidth; }
    void setSeparatorLineWidth(double value) { m_separatorLineWidth = value; }
    double leftMargin() const { return m_leftMargin; }
    void setLeftMargin(double value) { m_leftMargin = value; }
    double rightMargin() const { return m_rightMargin; }
    void setRightMargin(double value) { m_rightMargin = value; }
    double separatorHeight() const { return m_separatorHeight; }
    void setSeparatorHeight(double value) { m_separatorHeight = value; }
    double itemHeight() const { return m_itemHeight; }
    void setItemHeight(double value) { m_itemHeight = value; }
    double fontSize() const { return m_fontSize; }
    void setFontSize(double value) { m_fontSize = value; }
    const QString& onStateImageName() const { return m_onStateImageName; }
    void setOnStateImageName(const QString& value) { m_onStateImageName = value; }
    const QString& highlightedOnStateImageName() const { return m_highlightedOnStateImageName; }
    void setHighlightedOnStateImageName(const QString& value) { m_highlightedOnStateImageName = value; }

private:
    QColor m_onStateColor { 0xff, 0xff, 0xff };
    QColor m_offStateColor { 0xe0, 0xe0, 0xe0 };
    QColor m_highlightStateColor { 0xff, 0xff, 0xff };
    QColor m_selectionColor { 0x2a, 0x6f, 0xd6 };
    // Opacity of the whole row of a disabled item, image and key hint included; separators are
    // drawn without it.
    double m_disabledStateAlpha = 0.5;
    // The last value is alpha: 0x66 is 102 of 255, so 40% opaque.
    QColor m_separatorColor { 0x69, 0x69, 0x69, 0x66 };
    double m_separatorLineWidth = 1;
    // The tick of a chosen item is drawn inside this margin: with 20 it is centred at 20 * 0.5 + 1
    // = 11 and reaches from 7 to 15, clear of the image or title that starts at 20.
    double m_leftMargin = 20;
    double m_rightMargin = 20;
    double m_separatorHeight = 9;
    double m_itemHeight = 24;
    double m_fontSize = 12;
    QString m_onStateImageName;
    QString m_highlightedOnStateImageName;
};
