#pragma once

#include "Frameworks/QXServices/UI/Menus/QXSuperMenuContentDisplaying.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverLayout.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QXSuperMenu;
class QXSuperMenuItem;

// The content of a super menu: its rows, top to bottom, with hover and
// keyboard selection. Rows with a view of their own host that view.
class QXSuperMenuView : public QWidget,
                        public QXSuperPopoverLayoutDataSource,
                        public QXSuperMenuContentDisplaying {
public:
    explicit QXSuperMenuView(QXSuperMenu* menu = nullptr, QWidget* parent = nullptr);

    void setMenu(QXSuperMenu* menu) override { m_menu = menu; }
    void reload() override;
    // Filled behind the rows when valid (the popover paints its own body otherwise).
    QColor backgroundColor() const override { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color) override;
    QXSuperMenuView* menuView() override { return this; }
    int highlightedRow() const { return m_highlighted; }
    void setHighlightedRow(int row);
    QRectF rowRect(int row) const;
    int rowAt(QPointF point) const;
    int rowCount() const { return int(m_rows.size()); }

    QRectF selectedItemRectForSuperPopover(QXSuperPopoverController*) override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Row {
        std::shared_ptr<QXSuperMenuItem> item;
        QPointer<QWidget> view;
        double top = 0, height = 0;
    };
    void layoutRows();
    void activate(int row);

    QXSuperMenu* m_menu;
    QColor m_backgroundColor;
    QList<Row> m_rows;
    int m_highlighted = -1;
    double m_width = 160;
};
