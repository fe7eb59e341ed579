#pragma once

#include <QWidget>

class QHBoxLayout;

// The optional strip under the top bar that shows the Touch Bar's items in a row.
class QXTouchBarStrip : public QWidget {
public:
    static constexpr int kHeight = 40;

    explicit QXTouchBarStrip(QWidget* parent = nullptr);
    // Takes the item views over (the previous ones go).
    void setItems(const QList<QWidget*>& items);
    int itemCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_row;
};
