#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

// A single row of equally wide items that its data source fills (the swatch
// strip of effect presets): `reloadData` asks for the count and a fresh item
// widget per index, laid out left to right, each `itemWidth` wide and as tall
// as the strip, `itemMargin` apart. Items past the strip's width are not shown.
// Wheel events pass to the views behind it.
class QXSCollectionStripView : public QWidget {
public:
    using CountSource = std::function<int()>;
    // Makes the widget of item `index`; the strip takes ownership.
    using ItemSource = std::function<QWidget*(QXSCollectionStripView& strip, int index)>;

    explicit QXSCollectionStripView(QWidget* parent = nullptr);

    void setDataSource(CountSource count, ItemSource item);
    void setItemWidth(double width);
    double itemWidth() const { return m_itemWidth; }
    void setItemMargin(double margin);

    void reloadData();
    int numberOfItems() const { return int(m_items.size()); }
    // The widget of item `index`, or nullptr.
    QWidget* itemAtIndex(int index) const;
    QList<QWidget*> visibleItems() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void layoutItems();

    CountSource m_count;
    ItemSource m_item;
    double m_itemWidth = 26;
    double m_itemMargin = 0;
    QList<QPointer<QWidget>> m_items;
};
