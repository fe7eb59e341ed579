#pragma once

#include "Platform/QXNotificationObserver.h"

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QWidget>

// Who hears a click on a history row.
class QXHistoryPopoverCellDelegate {
public:
    virtual ~QXHistoryPopoverCellDelegate() = default;
    virtual void didSelectCellWithLevel(quint64 level) = 0;
};

// One line of the history popover: the step's name and value, a check mark on the current
// level, dimmed above it, highlighted under the pointer (one row per window), a click jumps there.
class QXHistoryPopoverCellController : public QWidget {
public:
    static inline const QString QXHistoryPopoverCellMouseInsideNotification
        = QStringLiteral("QXHistoryPopoverCellMouseInsideNotification");
    static inline const QString QXHistoryPopoverCellMouseInsideKey = QStringLiteral("QXHistoryPopoverCellMouseInsideKey");
    static inline const QColor kHighlightColor = QColor(QStringLiteral("#0262CC"));
    static inline const QColor kDimmedTextColor = QColor(QStringLiteral("#A1A1A1"));

    explicit QXHistoryPopoverCellController(QWidget* parent = nullptr);
    ~QXHistoryPopoverCellController() override;

    QString name() const { return m_name; }
    void setName(const QString& name);
    QString value() const { return m_value; }
    void setValue(const QString& value);
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    bool dimmed() const { return m_dimmed; }
    void setDimmed(bool dimmed);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    quint64 level() const { return m_level; }
    void setLevel(quint64 level) { m_level = level; }
    void setDelegate(QXHistoryPopoverCellDelegate* delegate) { m_delegate = delegate; }
    void setTextColor(const QColor& color);

    // The pointer entered the row: it takes the highlight from the window's other rows.
    void refreshSelection();
    void clickDetected();
    void removeObservers();

    QLabel* lblName() const { return m_lblName; }
    QLabel* lblValue() const { return m_lblValue; }
    QWidget* selectedCheck() const { return m_selectedCheck; }
    QColor backgroundColor() const { return m_background; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void mouseDidEnter(const QXNotification& notification);
    void validateColors();
    static QString shownText(const QString& text);

    QString m_name, m_value;
    bool m_selected = false, m_dimmed = false, m_highlighted = false;
    quint64 m_level = 0;
    QXHistoryPopoverCellDelegate* m_delegate = nullptr;
    QColor m_background;
    QPointer<QLabel> m_lblName, m_lblValue;
    QPointer<QLabel> m_selectedCheck;
    QXNotificationObserver m_mouseInside;
};
