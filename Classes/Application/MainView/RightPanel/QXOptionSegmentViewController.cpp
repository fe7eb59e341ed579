/*
 * Swaps option bars as notifications from the app state arrive. One of them fades the strip out
 * and then detaches the old view; the other two build the bar for the state's target mode and fade
 * it in. The model is held weakly, so the handlers lock it afresh and must cope with null.
 */
#include "Classes/Application/MainView/RightPanel/QXOptionSegmentViewController.h"

#include "Classes/Application/MainView/Main/QXHeldAnimation.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/UI/Controls/QXBlurView.h"
#include "Frameworks/QXServices/UI/Helpers/QXViewAdditions.h"

namespace {

QString holdTag(const char* function, int line)
{
    return QStringLiteral("[QXOptionSegmentViewController %1]:%2").arg(QString::fromLatin1(function)).arg(line);
}

} // namespace

QXOptionSegmentViewController::QXOptionSegmentViewController()
{
    blurView();
    // The strip starts transparent, so the first show() has something to fade in from.
    qxheldanimation::setAlpha(this, 0.0);
}

QXOptionSegmentViewController::~QXOptionSegmentViewController()
{
    // The observers' lambdas hold a bare this, so they are removed while the object is still
    // whole.
    remNotificationObserversForMainModel();
}

QColor QXOptionSegmentViewController::backgroundColor() const
{
    return QColor::fromRgbF(0.11, 0.11, 0.11, 0.8);
}

QColor QXOptionSegmentViewController::borderColor() const
{
    return QColor::fromRgbF(0.15, 0.15, 0.15, 0.8);
}

QXBlurView* QXOptionSegmentViewController::blurView()
{
    if (!m_blurView) {
        m_blurView = new QXBlurView(this);
        m_blurView->setBlurEnabled(false);
        m_blurView->setBackgroundColor(backgroundColor());
        m_blurView->setBorderColor(borderColor());
        // Kept at the bottom of the stacking order, so option views added later are drawn over it.
        m_blurView->lower();
        m_blurView->setGeometry(rect());
    }
    return m_blurView;
}

void QXOptionSegmentViewController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // Set before the base class hears of the document, because notificationObserversForMainModel()
    // reads m_document.
    m_document = mainModel;
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : nullptr);
}

QList<QXNotificationObserverRecord> QXOptionSegmentViewController::notificationObserversForMainModel()
{
    const auto model = m_document.lock();
    const auto state = model ? model->appState() : nullptr;
    if (!state)
        return {};
    return {
        QXNotificationObserverRecord::instanceWithTarget(this, [this](const QXNotification&) { hide(); },
            QXAppStateService::kQXTransitHideSubbarNotification, state.get()),
        QXNotificationObserverRecord::instanceWithTarget(this, [this](const QXNotification&) { show(); },
            QXAppStateService::kQXTransitPostEnterNotification, state.get()),
        QXNotificationObserverRecord::instanceWithTarget(this, [this](const QXNotification&) { show(); },
            QXAppStateService::kQXForceShowSubbar, state.get()),
    };
}

void QXOptionSegmentViewController::hide()
{
    if (!m_currentContainer)
        return;
    const auto model = m_document.lock();
    // The fade ends after this function has returned, and the strip may be deleted by then; the
    // guarded pointer turns null in that case and the lambda does nothing.
    QPointer<QXOptionSegmentViewController> self(this);
    qxheldanimation::fade(this, 0.0, model ? model->appState() : nullptr, holdTag(__func__, __LINE__), [self] {
        // The controller stays until the next show; only its view leaves the bar.
        if (self && self->m_currentContainer)
            if (QWidget* view = self->m_currentContainer->view())
                view->setParent(nullptr);
    });
}

void QXOptionSegmentViewController::show()
{
    const auto model = m_document.lock();
    const auto state = model ? model->appState() : nullptr;
    // Without a state, or on the way to the pipette, the bar on display stays as it is.
    if (!state || state->toMode() == QXModePipette)
        return;
    // A forced show can come with no hide() before it, so the old view may still be a child here.
    // It is detached while m_currentContainer still leads to it.
    if (m_currentContainer)
        if (QWidget* view = m_currentContainer->view(); view && view->parentWidget())
            view->setParent(nullptr);
    m_currentContainer = m_factory.optionControllerForMode(state->toMode(), model);
    // A mode without an option bar ends here with a null container and no fade in; a later hide()
    // then returns at once.
    QWidget* view = m_currentContainer ? m_currentContainer->view() : nullptr;
    if (!view)
        return;
    view->setParent(this);
    view->setGeometry(rect());
    // Needed because setParent() hides a widget, even one that was visible before.
    view->show();
    view->raise();
    qxheldanimation::fade(this, 1.0, state, holdTag(__func__, __LINE__));
}

void QXOptionSegmentViewController::resizeEvent(QResizeEvent* event)
{
    QXViewController::resizeEvent(event);
    if (m_blurView)
        m_blurView->setGeometry(rect());
    // A view that hide() has detached has no parent and is left alone.
    if (m_currentContainer)
        if (QWidget* view = m_currentContainer->view(); view && view->parentWidget() == this)
            view->setGeometry(rect());
}
