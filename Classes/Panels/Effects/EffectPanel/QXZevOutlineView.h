#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// The flat row list of the effect panels: one level, no disclosure triangles, each row a
// view its data source hands out at the height it asks for, stacked top to bottom. The
// views stay their owners'; a view that is no longer listed after a reload is hidden.
class QXZevOutlineView : public QWidget {
public:
    using RowCount = std::function<int()>;
    using RowView = std::function<QWidget*(int row)>;
    using RowHeight = std::function<double(int row)>;

    explicit QXZevOutlineView(QWidget* parent = nullptr);

    void setDataSource(RowCount count, RowView view, RowHeight height);
    void reloadData();

    int numberOfRows() const { return int(m_rows.size()); }
    QWidget* viewAtRow(int row) const;
    // Takes a row out of sight at once and deletes it once the event loop turns (a row may be
    // dropped from inside one of its own callbacks).
    static void discardRow(QWidget* row);

    // The sum of the row heights of the last reload.
    double contentHeight() const { return m_contentHeight; }

private:
    QVBoxLayout* m_layout = nullptr;
    RowCount m_count;
    RowView m_view;
    RowHeight m_height;
    QList<QPointer<QWidget>> m_rows;
    double m_contentHeight = 0;
};
