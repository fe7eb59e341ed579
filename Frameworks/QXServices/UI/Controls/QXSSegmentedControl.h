#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QWidget>

#include <functional>

// A row of segment buttons of which exactly one is selected (the tab row of
// parameter groups). Clicking a segment other than the selected one selects
// it and runs the action; setting the selection from code runs nothing.
class QXSSegmentedControl : public QWidget {
public:
    explicit QXSSegmentedControl(QWidget* parent = nullptr);

    void setSegmentTitles(const QStringList& titles);
    QStringList segmentTitles() const { return m_titles; }
    int segmentCount() const { return int(m_titles.size()); }
    // -1 with no segments; an index outside the row is ignored.
    int selectedSegment() const { return m_selected; }
    void setSelectedSegment(int index);

    void setAction(std::function<void(QXSSegmentedControl&)> action) { m_action = std::move(action); }

    // Look.
    void setTitleFont(const QFont& font);
    void setTextColor(const QColor& color);
    void setSelectedTextColor(const QColor& color);
    void setButtonColor(const QColor& color);
    void setHighlightedColor(const QColor& color);
    void setHighlightedLineColor(const QColor& color);
    void setRightLineColor(const QColor& color);
    void setDrawRightLine(bool draw);
    void setCornerRadius(double radius);

    // The segment under a point of this view, or -1.
    int segmentAt(const QPointF& point) const;
    QRectF segmentRect(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStringList m_titles;
    int m_selected = -1;
    int m_pressed = -1;
    std::function<void(QXSSegmentedControl&)> m_action;
    QFont m_font;
    QColor m_text { 187, 187, 187 };
    QColor m_selectedText { 253, 184, 65 };
    QColor m_button { 0x3a, 0x3a, 0x3f };
    QColor m_highlighted { 0, 0, 0, 128 };
    QColor m_highlightedLine { 0, 0, 0, 128 };
    QColor m_rightLine { 0, 0, 0, 128 };
    bool m_drawRightLine = true;
    double m_cornerRadius = 2;
};
