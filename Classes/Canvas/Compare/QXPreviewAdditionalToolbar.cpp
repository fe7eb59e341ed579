#include "Classes/Canvas/Compare/QXPreviewAdditionalToolbar.h"

#include <QHBoxLayout>

QXPreviewAdditionalToolbar::QXPreviewAdditionalToolbar(QWidget* parent)
    : QXBundleViewController(parent)
{
    setObjectName(QStringLiteral("QXPreviewAdditionalToolbar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    hide();
}

void QXPreviewAdditionalToolbar::showView(QWidget* view)
{
    if (!view)
        return;
    if (m_shownView && m_shownView != view)
        hide();
    // A view never laid out still has Qt's placeholder size; its hint is what it asks for. Its own
    // limits (a bar of fixed height) hold over a size it had before.
    const QSize size = (view->testAttribute(Qt::WA_Resized) ? view->size() : view->sizeHint())
                           .expandedTo(view->minimumSize())
                           .boundedTo(view->maximumSize());
    m_shownView = view;
    m_shownWidth = size.width();
    m_heightController = size.height();
    view->setParent(this);
    view->setFixedWidth(m_shownWidth);
    layout()->addWidget(view);
    view->show();
    setFixedSize(m_shownWidth, m_heightController);
    QWidget::show();
}

void QXPreviewAdditionalToolbar::hide()
{
    if (m_shownView) {
        layout()->removeWidget(m_shownView);
        m_shownView->setParent(nullptr);
        m_shownView = nullptr;
    }
    m_heightController = 0;
    m_shownWidth = 0;
    setFixedHeight(0);
    QWidget::hide();
}

QSize QXPreviewAdditionalToolbar::sizeHint() const
{
    return QSize(m_shownWidth, m_heightController);
}
