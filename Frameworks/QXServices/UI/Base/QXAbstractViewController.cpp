/*
 * Keeps a widget registered as observer of its current view model, moving the registration when
 * the model changes and ending it on destruction, since the shared model may live longer.
 */
#include "Frameworks/QXServices/UI/Base/QXAbstractViewController.h"

QXAbstractViewController::QXAbstractViewController(QWidget* parent)
    : QWidget(parent)
{ }

QXAbstractViewController::~QXAbstractViewController()
{
    if (m_viewModel)
        m_viewModel->removeObserver(this);
}

void QXAbstractViewController::setViewModel(std::shared_ptr<QXAbstractViewModel> viewModel)
{
    if (viewModel == m_viewModel)
        return;
    if (m_viewModel)
        m_viewModel->removeObserver(this);
    m_viewModel = std::move(viewModel);
    if (m_viewModel)
        m_viewModel->addObserver(this);
    // Before configuration there is no interface to reload; loadViewIfNeeded will do it.
    if (m_configured)
        reloadUI();
}

void QXAbstractViewController::loadViewIfNeeded()
{
    if (m_configured)
        return;
    // Set before configureUI so that a nested call from there cannot configure twice.
    m_configured = true;
    configureUI();
    reloadUI();
}

void QXAbstractViewController::showEvent(QShowEvent* event)
{
    loadViewIfNeeded();
    QWidget::showEvent(event);
}
