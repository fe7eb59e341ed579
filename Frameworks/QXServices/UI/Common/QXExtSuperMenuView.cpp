/*
 * Paints a menu's background colour across the window that holds it, using a fill view placed
 * behind the window's other children. Being shown in a new window triggers making the fill, and a
 * later colour change goes to the existing one. The fill belongs to the window, so it is held by a
 * weak pointer.
 */
#include "Frameworks/QXServices/UI/Common/QXExtSuperMenuView.h"

#include "Frameworks/QXServices/UI/Controls/QXSView.h"
#include "Frameworks/QXServices/UI/Helpers/QXViewAdditions.h"

void QXExtSuperMenuView::showEvent(QShowEvent* event)
{
    QXSuperMenuView::showEvent(event);
    // Qt tells no "moved to a window": showing in a window other than the last one is that.
    if (window() != m_window) {
        // Remembering the window keeps the same fill when the menu is hidden and shown again in
        // place.
        m_window = window();
        viewDidMoveToWindow();
    }
}

void QXExtSuperMenuView::viewDidMoveToWindow()
{
    QWidget* frameView = window();
    if (!backgroundColor().isValid() || !frameView || frameView == this) {
        setBackgroundPopoverView(nullptr);
        return;
    }
    auto* fill = new QXSView(frameView);
    fill->setObjectName(QStringLiteral("QXExtSuperMenuBackgroundPopoverView"));
    fill->setBackgroundColor(backgroundColor());
    fill->setPassesClicksThrough(true);
    qxview::addSuperviewSizedConstraints(fill);
    fill->lower();
    fill->show();
    setBackgroundPopoverView(fill);
}

void QXExtSuperMenuView::setBackgroundPopoverView(QXSView* view)
{
    if (view == m_backgroundPopoverView)
        return;
    // Without this the replaced fill would stay behind in its window.
    if (m_backgroundPopoverView)
        m_backgroundPopoverView->deleteLater();
    m_backgroundPopoverView = view;
}

void QXExtSuperMenuView::setBackgroundColor(const QColor& color)
{
    if (color.isValid() && m_backgroundPopoverView)
        m_backgroundPopoverView->setBackgroundColor(color);
    QXSuperMenuView::setBackgroundColor(color);
}
