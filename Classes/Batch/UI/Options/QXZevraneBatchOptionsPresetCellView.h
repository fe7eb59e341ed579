/*
 * Declares a preset row that edits its own title, and the delegate interface it consults. The row
 * keeps the editing state, while the delegate decides whether a typed title may stand and carries
 * out a deletion. When the user leaves the field, cellShouldEndEditing() comes first and
 * cellDidEndEditing() follows if the answer was true.
 */
#pragma once

#include <QLineEdit>
#include <QWidget>

class QLabel;
class QToolButton;
// Named ahead because the delegate's signatures use it before its definition.
class QXZevraneBatchOptionsPresetCellView;

class QXZevraneBatchOptionsPresetCellViewDelegate {
public:
    virtual ~QXZevraneBatchOptionsPresetCellViewDelegate() = default;
    // Returning false keeps the field open with its text, so one edit can ask several times.
    virtual bool cellShouldEndEditing(QXZevraneBatchOptionsPresetCellView* cell, const QString& title) = 0;
    virtual void cellDidEndEditing(QXZevraneBatchOptionsPresetCellView* cell, const QString& title) = 0;
    virtual void cellDidDelete(QXZevraneBatchOptionsPresetCellView* cell) = 0;
    // Asked when the pointer enters a row; the value 1 keeps the delete button hidden.
    virtual quint64 currentBatchOptionsMode() = 0;
};

// One option preset in the page's tables: icon, title (edited in place while a new
// preset is named) and, for the user's presets, a delete button on hover.
class QXZevraneBatchOptionsPresetCellView : public QWidget {
public:
    enum Type : quint64 { BuiltIn = 0, User = 1 };
    static constexpr int kRowHeight = 19;

    explicit QXZevraneBatchOptionsPresetCellView(QWidget* parent = nullptr);

    void setDelegate(QXZevraneBatchOptionsPresetCellViewDelegate* delegate) { m_delegate = delegate; }
    void setTitle(const QString& title);
    QString title() const { return m_title->text(); }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setEditing(bool editing);
    bool isEditing() const { return m_editing; }
    void setIconName(const QString& name);
    QString iconName() const { return m_iconName; }
    void setType(quint64 type) { m_type = type; }
    quint64 type() const { return m_type; }
    qint64 row() const { return m_row; }
    void setRow(qint64 row) { m_row = row; }
    QLineEdit* titleEditField() const { return m_title; }
    QToolButton* deleteButton() const { return m_delete; }
    bool isDeleteButtonShown() const;
    // The typed name is refused: white, caret at its end.
    void highlightUnacceptedTitle();
    void onDelete();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateColours(bool hovered = false);
    void finishEditing();

    // Not owned and may be null, in which case a typed title is accepted unasked. It must stay
    // valid for as long as the cell holds it.
    QXZevraneBatchOptionsPresetCellViewDelegate* m_delegate = nullptr;
    QLabel* m_icon;
    QLineEdit* m_title;
    QToolButton* m_delete;
    QString m_iconName;
    quint64 m_type = BuiltIn;
    qint64 m_row = -1;
    bool m_selected = false;
    bool m_editing = false;
    // True while a loss of focus is being put to the delegate, and after an acceptance until the
    // next edit begins.
    bool m_cellDidAskEndEditing = false;
};
