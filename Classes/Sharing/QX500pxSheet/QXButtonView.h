#pragma once

#include "Classes/Sharing/QX500pxSheet/QXView.h"

#include <QPointer>

class QXAbstractButton;
class QXButtonView;

class QXButtonViewDelegate {
public:
    virtual ~QXButtonViewDelegate() = default;
    // Type 0 Cancel, 1 Sign In, 2 Upload.
    virtual void qxButtonView(QXButtonView* view, qint64 type) = 0;
};

// The sheet's button bar: Cancel and the apply button ("Sign In" or "Upload").
class QXButtonView : public QXView {
public:
    explicit QXButtonView(QWidget* parent = nullptr);

    void setDelegate(QXButtonViewDelegate* delegate) { m_delegate = delegate; }
    QXAbstractButton* applyButton() const { return m_applyButton; }
    QXAbstractButton* cancelButton() const { return m_cancelButton; }

    void applyButtonClick();
    void cancelButtonClick();

private:
    QXButtonViewDelegate* m_delegate = nullptr;
    QXAbstractButton* m_applyButton;
    QXAbstractButton* m_cancelButton;
};
