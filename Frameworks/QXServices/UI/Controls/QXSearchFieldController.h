#pragma once

#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXSearchField.h"

#include <QPointer>
#include <QWidget>

class QXSearchFieldController;

// Both calls are optional (the defaults do nothing).
class QXSearchFieldControllerDelegate {
public:
    virtual ~QXSearchFieldControllerDelegate() = default;
    virtual void searchFieldTextDidChange(QXSearchField*) { }
    // True when the delegate handled the key (Return, Escape, arrows).
    virtual bool searchFieldDoCommand(QXSearchField*, int key) { return false; }
};

// The search field with its clear button, hidden exactly while the field is empty.
class QXSearchFieldController : public QWidget {
public:
    explicit QXSearchFieldController(
        QXSearchFieldControllerDelegate* delegate = nullptr, QWidget* parent = nullptr);

    QXSearchField* searchField() const { return m_field; }
    QXButton* clearSearchFieldButton() const { return m_clear; }
    void setDelegate(QXSearchFieldControllerDelegate* delegate) { m_delegate = delegate; }

    void clearSearchFieldButtonClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void textDidChange();

    QXSearchField* m_field;
    QXButton* m_clear;
    QXSearchFieldControllerDelegate* m_delegate = nullptr;
};
