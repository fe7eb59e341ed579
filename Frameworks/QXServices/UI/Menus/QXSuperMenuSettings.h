/*
 * Groups the values that shape a popover and the menu in it. A popover controller copies the body,
 * arrow, border, shadow and offset values in `applySettings`, so a later change here reaches it
 * only through another such call. The menu view instead asks its menu for the settings whenever it
 * needs the row spacing or the mouse-over flag. The arrow direction is not among the copied
 * values; the controller takes it as an argument when it is presented.
 */
#pragma once

#include "Frameworks/QXServices/UI/Menus/QXSuperMenuGeometry.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenuItemSettings.h"

#include <QPointF>
#include <QSizeF>

// The look and placement of a super menu or popover. `defaultSettings()` is
// the framework's own; the application's named styles start from it or from a
// fresh object (the same thing here) and change what they name.
class QXSuperMenuSettings {
public:
    static QXSuperMenuSettings defaultSettings() { return {}; }

    // Translucent fill where the desktop allows it.
    bool blurBackground() const { return m_blurBackground; }
    void setBlurBackground(bool value) { m_blurBackground = value; }
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double value) { m_cornerRadius = value; }
    quint64 arrowDirection() const { return m_arrowDirection; }
    void setArrowDirection(quint64 value) { m_arrowDirection = value; }
    const QSizeF& arrowSize() const { return m_arrowSize; }
    void setArrowSize(const QSizeF& value) { m_arrowSize = value; }
    const QColor& color() const { return m_color; }
    void setColor(const QColor& value) { m_color = value; }
    const QColor& borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& value) { m_borderColor = value; }
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double value) { m_borderWidth = value; }
    const QXShadowSettings& shadowSettings() const { return m_shadowSettings; }
    void setShadowSettings(const QXShadowSettings& value) { m_shadowSettings = value; }
    double topMargin() const { return m_topMargin; }
    void setTopMargin(double value) { m_topMargin = value; }
    double bottomMargin() const { return m_bottomMargin; }
    void setBottomMargin(double value) { m_bottomMargin = value; }
    const QXSuperMenuItemSettings& menuItemSettings() const { return m_menuItemSettings; }
    void setMenuItemSettings(const QXSuperMenuItemSettings& value) { m_menuItemSettings = value; }
    const QXEdgeInsets& contentEdgeInsets() const { return m_contentEdgeInsets; }
    void setContentEdgeInsets(const QXEdgeInsets& value) { m_contentEdgeInsets = value; }
    const QXEdgeInsets& popoverOffsetsFromPositionView() const { return m_popoverOffsetsFromPositionView; }
    // Only the side the popover sits on counts: a popover below its anchor moves away by `bottom`,
    // one to the right by `right`.
    void setPopoverOffsetsFromPositionView(const QXEdgeInsets& value)
    {
        m_popoverOffsetsFromPositionView = value;
    }
    const QPointF& popoverOffset() const { return m_popoverOffset; }
    // Moves body and arrow tip together, before the body is kept on the screen.
    void setPopoverOffset(const QPointF& value) { m_popoverOffset = value; }
    double itemsSpacing() const { return m_itemsSpacing; }
    void setItemsSpacing(double value) { m_itemsSpacing = value; }
    // Highlighting an item sends its highlight action (live preview of a choice).
    bool applyOnMouseOver() const { return m_applyOnMouseOver; }
    void setApplyOnMouseOver(bool value) { m_applyOnMouseOver = value; }

private:
    bool m_blurBackground = false;
    double m_cornerRadius = 6;
    quint64 m_arrowDirection = qxarrow::kBelow;
    // Width is the arrow's base along the body's edge, height the distance from body to tip. If
    // either is zero no arrow is drawn, yet the height still separates the body from the anchor.
    QSizeF m_arrowSize { 18, 8 };
    QColor m_color { 0x2b, 0x2b, 0x2e };
    QColor m_borderColor { 0, 0, 0, 60 };
    double m_borderWidth = 1;
    // In order offset x, offset y, blur radius, opacity; the window grows by ceil(8 + 3 + 1) = 12
    // on each side to hold it.
    QXShadowSettings m_shadowSettings { 0, 3, 8, 0.35 };
    double m_topMargin = 4;
    double m_bottomMargin = 4;
    QXSuperMenuItemSettings m_menuItemSettings;
    QXEdgeInsets m_contentEdgeInsets;
    QXEdgeInsets m_popoverOffsetsFromPositionView;
    QPointF m_popoverOffset;
    double m_itemsSpacing = 0;
    bool m_applyOnMouseOver = false;
};
