#pragma once

#include <QWidget>

#include <functional>

class QXNumbersBarCell;

class QXNumbersBarCellDelegate {
public:
    virtual ~QXNumbersBarCellDelegate() = default;
    virtual void cellStateDidChage(QXNumbersBarCell* cell) = 0;
};

// One luminosity zone of the histogram's zone bar: a grey square (black for zone 0, white for
// zone 10) with its number, orange while selected, outlined in orange under the pointer.
// A press toggles the selection; the selection is only shown, nothing reads it.
class QXNumbersBarCell : public QWidget {
public:
    static constexpr int kWidth = 19;
    static constexpr int kHeight = 14;

    explicit QXNumbersBarCell(QWidget* parent = nullptr);

    qint64 number() const { return m_number; }
    void setNumber(qint64 number);
    double backgroundIntensity() const { return m_backgroundIntensity; }
    void setBackgroundIntensity(double intensity);
    // Whether the zone is selected.
    bool cellEnabled() const { return m_enabled; }
    void setCellEnabled(bool enabled);
    bool mouseOver() const { return m_mouseOver; }
    void setDelegate(QXNumbersBarCellDelegate* delegate) { m_delegate = delegate; }
    // Called when the pointer enters or leaves an unselected, visible cell.
    void setCallback(std::function<void()> callback) { m_callback = std::move(callback); }

    static QColor selectionColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setMouseOver(bool over);

    qint64 m_number = 0;
    double m_backgroundIntensity = 0;
    bool m_enabled = false;
    bool m_mouseOver = false;
    QXNumbersBarCellDelegate* m_delegate = nullptr;
    std::function<void()> m_callback;
};
