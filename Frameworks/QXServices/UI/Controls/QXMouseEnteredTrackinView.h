/*
 * Forwards the enter and leave events of a view to one delegate, passing the view itself so that a
 * delegate can serve several views.
 */
#pragma once

#include "Frameworks/QXServices/UI/Controls/QXAbstractBackgroundView.h"

class QXMouseEnteredTrackinView;

// Both calls are optional.
class QXMouseEnteredTrackinViewDelegate {
public:
    virtual ~QXMouseEnteredTrackinViewDelegate() = default;
    virtual void mouseEnteredView(QXMouseEnteredTrackinView*) { }
    virtual void mouseExitedView(QXMouseEnteredTrackinView*) { }
};

// A background view that tells its delegate when the pointer enters and leaves it.
class QXMouseEnteredTrackinView : public QXAbstractBackgroundView {
public:
    explicit QXMouseEnteredTrackinView(QWidget* parent = nullptr)
        : QXAbstractBackgroundView(parent)
    {
        // Makes Qt repaint the view when the pointer enters or leaves.
        setAttribute(Qt::WA_Hover);
    }
    void setDelegate(QXMouseEnteredTrackinViewDelegate* delegate) { m_delegate = delegate; }

protected:
    void enterEvent(QEnterEvent*) override
    {
        if (m_delegate)
            m_delegate->mouseEnteredView(this);
    }
    void leaveEvent(QEvent*) override
    {
        if (m_delegate)
            m_delegate->mouseExitedView(this);
    }

private:
    // Not owned. A delegate that goes away before the view must first be replaced through
    // setDelegate, with null if there is no other.
    QXMouseEnteredTrackinViewDelegate* m_delegate = nullptr;
};
