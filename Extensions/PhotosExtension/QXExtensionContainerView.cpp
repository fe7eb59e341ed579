/*
 * Stacks the two containers and decides what becomes of key presses. The event monitor looks at a
 * press before the focused control and swallows it while a progress overlay shows; otherwise the
 * control gets it, and a press left unaccepted climbs to keyPressEvent, which tries the editor's
 * commands. The model is held weakly, so without a document keys take Qt's usual way.
 */
#include "Extensions/PhotosExtension/QXExtensionContainerView.h"

#include "Classes/Commands/QXKeyEventService.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "Frameworks/QXServices/UI/Keys/QXUnicodeService.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/UI/QXEventMonitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

QXExtensionContainerView::QXExtensionContainerView(QWidget* parent)
    : QWidget(parent)
    , m_topContainer(new QXContainer(this))
    , m_centerContainer(new QXContainer(this))
{
    // Lets the view take the keyboard itself when nothing inside it has focus.
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_topContainer);
    // The stretch of 1 gives the main view the height the top bar leaves.
    layout->addWidget(m_centerContainer, 1);

    // A key the focused control did not take climbs to us as an unaccepted key press;
    // the override stage lets a command win over a shortcut of the same key.
    m_keyMonitor = QXEventMonitor::shared().addLocalMonitor(
        { QEvent::KeyPress }, [this](QObject* receiver, QEvent* event) {
            auto* widget = qobject_cast<QWidget*>(receiver);
            // Receivers that are not widgets, or lie outside this view, are passed on untouched.
            if (!widget || (widget != this && !isAncestorOf(widget)))
                return false;
            // Looks only at the first delivery: a press climbing through the parents arrives at
            // widgets other than the focused one. With no focus widget, only this view counts.
            QWidget* first = QApplication::focusWidget();
            if (first ? widget != first : widget != this)
                return false;
            // Under an overlay nothing runs; otherwise the focused control sees it first.
            if (QXProgress::isProgressActive(overlayWindow()))
                return true;
            return false;
        });
}

QXExtensionContainerView::~QXExtensionContainerView()
{
    // The monitor's callback captures this view, so it must not outlive it.
    QXEventMonitor::shared().removeMonitor(m_keyMonitor);
}

QWidget* QXExtensionContainerView::overlayWindow() const
{
    const auto model = mainModel();
    const auto state = model ? model->appState() : nullptr;
    if (auto* current = state ? qobject_cast<QWidget*>(state->currentWindow.data()) : nullptr)
        return current;
    return window();
}

void QXExtensionContainerView::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    m_mainModel = mainModel;
}

bool QXExtensionContainerView::performKeyEquivalent(QKeyEvent* event)
{
    // Tested before the model, so an overlay swallows keys even when the document is gone.
    if (QXProgress::isProgressActive(overlayWindow()))
        return true;
    const auto model = mainModel();
    return model && QXKeyEventService::executeWithMainModel(model, QXUnicodeService::unicodeValuesForEvent(event));
}

void QXExtensionContainerView::keyPressEvent(QKeyEvent* event)
{
    // Reaches here only when no child control took the key.
    if (performKeyEquivalent(event)) {
        // Accepting stops the press here; otherwise the base class lets it climb on to the host's
        // widgets.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QXExtensionContainerView::keyReleaseEvent(QKeyEvent* event)
{
    // A held key can send repeated releases; only the real one ends the compare. The key is
    // accepted even without a model.
    if (event->key() == Qt::Key_Backslash && event->modifiers() == Qt::NoModifier && !event->isAutoRepeat()) {
        const auto model = mainModel();
        if (const auto reaction = model ? model->reaction() : nullptr)
            reaction->reactionMark(kQXUIIdQuickCompareKeyUp);
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}
