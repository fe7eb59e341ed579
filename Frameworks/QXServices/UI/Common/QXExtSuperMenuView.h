#pragma once

#include "Frameworks/QXServices/UI/Menus/QXSuperMenuView.h"

#include <QPointer>

#include "Frameworks/QXServices/UI/Controls/QXSView.h"

// The rows of a super menu as the editing extension shows them, in a system popover: the
// popover window behind the menu takes the menu's background colour, through a fill under the
// window's other views that follows the window's size. The extension binds it for
// `QXSuperMenuContentDisplaying` when it starts.
class QXExtSuperMenuView : public QXSuperMenuView {
public:
    using QXSuperMenuView::QXSuperMenuView;

    void setBackgroundColor(const QColor& color) override;
    QXSView* backgroundPopoverView() const { return m_backgroundPopoverView.data(); }
    // A different view replaces the current one, which leaves its window.
    void setBackgroundPopoverView(QXSView* view);
    // The view entered a window (or another one): a fill of the background colour under it.
    void viewDidMoveToWindow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QXSView> m_backgroundPopoverView;
    QPointer<QWidget> m_window;
};
