/*
 * Handles a gradient mask edit from the option bar: it remembers the edited layer and the mask
 * that layer had when it was picked, then either commits the previewed gradient as one history
 * step or puts the remembered mask back. Binding a document through setMainModel registers the
 * notification handlers and takes the first snapshot in layerUpdated. After that, notifications
 * from the processor and the app state drive apply and cancelGradient. The Apply button commits
 * nothing itself: it asks the app state to leave the mode, and the pre-escape notification leads
 * back to apply. These paths share m_layer and m_mask, and an empty m_layer means there is nothing
 * to commit.
 */
#include "Classes/Commands/QXDocumentCommands.h"
#include "Classes/Masks/Gradient/QXGradientModeController.h"

#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Masks/QXBrushToolSelectionController.h"
#include "Classes/Masks/QXMaskBarControls.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXModeBar.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QHBoxLayout>

QXGradientModeController::QXGradientModeController(QWidget* parent)
    : QXViewController(parent)
{
    QHBoxLayout* layout = qxmodebar::styleBar(this);
    m_maskToolButton = qxmodebar::textButton(this, QStringLiteral("Mask Tool"), 72);
    connect(m_maskToolButton, &QAbstractButton::clicked, this, [this] { selectBrushToolButtonClicked(m_maskToolButton); });
    m_showMaskButton = qxmodebar::textButton(this, QStringLiteral("Show Mask"));
    connect(m_showMaskButton, &QAbstractButton::clicked, this, [this] { showMaskButtonClicked(); });
    m_resetButton = qxmodebar::textButton(this, QStringLiteral("Reset"), qxmodebar::standardButtonWidth());
    connect(m_resetButton, &QAbstractButton::clicked, this, [this] { cancelGradient(); });
    m_applyButton = qxmodebar::textButton(this, QStringLiteral("Apply"), qxmodebar::standardButtonWidth());
    connect(m_applyButton, &QAbstractButton::clicked, this, [this] { applyButtonClicked(); });
    layout->addWidget(m_maskToolButton);
    layout->addSpacing(qxmodebar::groupSpacing());
    layout->addWidget(m_showMaskButton);
    // Counted before the stretch is added, so widgets inserted at this index stay on the left,
    // next to Show Mask, while Reset and Apply keep to the right.
    m_customIndex = layout->count();
    layout->addStretch(1);
    layout->addWidget(m_resetButton);
    layout->addWidget(m_applyButton);
}

// Ends the observations before other members go. The weak pointer inside the handlers is cleared
// only by the Qt base class, which is destroyed later than this.
QXGradientModeController::~QXGradientModeController() { m_observers.clear(); }

// The index moves on with each insertion, so several widgets stand in the order of the calls. The
// cast needs the layout to be the QHBoxLayout set up in the constructor.
void QXGradientModeController::insertBarWidget(QWidget* widget)
{
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    layout->insertWidget(m_customIndex++, widget);
}

// Null when no document is bound or the bound one is gone, since the bar holds only a weak
// reference to it.
std::shared_ptr<QXAppStateService> QXGradientModeController::appState() const
{
    const auto document = m_document.lock();
    return document ? document->appState() : nullptr;
}

void QXGradientModeController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // Binding the same document again keeps the remembered layer and mask as they are.
    if (mainModel == m_document.lock())
        return;
    m_document = mainModel;
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : nullptr);
    // The old document's handlers go before its layer and mask. viewDidLoad then starts with an
    // empty m_layer, so layerUpdated takes a fresh snapshot.
    m_observers.clear();
    m_layer.reset();
    m_mask.reset();
    m_brushToolSelectionController.reset();
    if (mainModel)
        viewDidLoad();
}

// Runs only from setMainModel with a live document, so the document itself is not tested. The app
// state and the processor may each be null; the handlers that depend on the other are still
// registered.
void QXGradientModeController::viewDidLoad()
{
    const auto document = m_document.lock();
    const auto state = document->appState();
    if (state)
        m_showMaskButton->setPushed(state->brushSettings().showMask());
    QPointer<QXGradientModeController> weak(this);
    // Each observation names an object of this document as its sender, and the weak pointer makes
    // a late notification do nothing once the bar is gone.
    const auto add = [&](const QString& name, const void* sender, void (QXGradientModeController::*handler)()) {
        m_observers.emplace_back(name, sender, [weak, handler](const QXNotification&) {
            if (weak)
                (weak.data()->*handler)();
        });
    };
    // The two handlers work as a pair: will-change commits the gradient to the old layer, then
    // did-change takes the snapshot of the new one.
    if (const auto processor = document->imageProcessor()) {
        add(QXRavxProcessor::kQXImageProcessorEditedLayerDidChange, processor.get(), &QXGradientModeController::layerUpdated);
        add(QXRavxProcessor::kQXImageProcessorEditedLayerWillChange, processor.get(), &QXGradientModeController::editedLayerWillChange);
    }
    if (state) {
        add(QXAppStateService::kQXTransitPreEscapeNotification, state.get(), &QXGradientModeController::appTransitPreEscape);
        add(QXBrushSettings::kQXBrushSettingsShowMaskDidChangeNotification, &state->brushSettings(),
            &QXGradientModeController::brushSettingsShowMaskDidChange);
        add(QXDocumentCommands::kQXResetToInitialMaskNotification, state.get(), &QXGradientModeController::cancelGradient);
    }
    // The layer being edited at this moment was picked before the handlers existed, so its
    // snapshot is taken directly.
    layerUpdated();
}

// The button may still be pushed from before the bar was hidden; showing the bar writes that back
// to the settings. A button that is not pushed changes nothing.
void QXGradientModeController::showEvent(QShowEvent* event)
{
    QXViewController::showEvent(event);
    if (m_showMaskButton->pushed())
        if (const auto state = appState())
            state->brushSettings().setShowMask(true);
}

// Takes the snapshot that Reset returns to. A repeated notice for the same layer is ignored, since
// reading the mask again would replace the starting mask with the current one. After apply has
// emptied m_layer, the same layer counts as new and gets a new snapshot.
void QXGradientModeController::layerUpdated()
{
    const auto document = m_document.lock();
    const auto processor = document ? document->imageProcessor() : nullptr;
    const auto edited = processor ? processor->editedLayer() : nullptr;
    if (edited == m_layer)
        return;
    m_layer = edited;
    m_mask = edited ? edited->getMask() : nullptr;
}

// Both the pre-escape step and the will-change notice lead here, possibly for the same edit. The
// first call empties m_layer and the second returns at once, so one gradient gives one history
// step.
void QXGradientModeController::apply()
{
    if (!m_layer)
        return;
    // Cleared first: what the commit reports may take this bar away.
    const auto layer = std::exchange(m_layer, nullptr);
    // Dropped even if no gradient is found below; until layerUpdated picks a layer again, Reset
    // has nothing to restore.
    m_mask.reset();
    const auto document = m_document.lock();
    const auto layerMask = layer->mask();
    // Only a gradient the canvas drew since the layer was picked (or since Reset) is a change;
    // leaving without one registers nothing.
    if (!document || !layerMask || !layerMask->isGradientStroke())
        return;
    const QString historyName = modeApplyHistoryName();
    // Registered ahead of applyGradient and finishDrawing. Without a history manager the gradient
    // is still applied, only without a step.
    if (const auto history = document->historyManager())
        history->registerHistoryWithActionName(historyName);
    layerMask->applyGradient();
    layerMask->finishDrawing();
    // Both mask bars report the same event.
    fireEvent(QXEditImageScreenAction::gradientMaskApplied());
}

void QXGradientModeController::appTransitPreEscape()
{
    // This local shared pointer keeps the app state alive for as long as the hold below refers to
    // it.
    const auto state = appState();
    if (!state)
        return;
    // On the stack: given back when the apply returns, even when it took this bar away.
    QXTransitHold hold(*state, QStringLiteral("[QXGradientModeController appTransitPreEscape:]:%1").arg(__LINE__));
    apply();
}

// Serves both the Reset button and the reset-to-initial-mask notification. The layer and its
// snapshot are kept, so another gradient can be drawn, then reset or applied in turn.
void QXGradientModeController::cancelGradient()
{
    const auto state = appState();
    // Replacing the mask drops the previewed gradient, so a later apply has nothing to commit.
    if (m_layer)
        m_layer->applyMask(m_mask, nullptr);
    if (state)
        QXNotificationCenter::defaultCenter().post(QXDocumentCommands::kQXRadialGradientMaskClearNotification, state.get());
    fireEvent(QXEditImageScreenAction::gradientMaskCancelled());
}

// The button follows the setting, so it also shows a change made somewhere other than in this bar.
void QXGradientModeController::brushSettingsShowMaskDidChange()
{
    if (const auto state = appState())
        m_showMaskButton->setPushed(state->brushSettings().showMask());
}

void QXGradientModeController::showMaskButtonClicked() { qxmaskbar::toggleShowMask(appState()); }

void QXGradientModeController::applyButtonClicked()
{
    // Disabled first, so a second click cannot ask for another revert while the mode is being
    // left.
    m_applyButton->setEnabled(false);
    // The apply itself runs in the mode's pre-escape step.
    if (const auto state = appState())
        state->transitRevert();
}

void QXGradientModeController::selectBrushToolButtonClicked(QWidget* sender)
{
    // setMainModel empties this member, so a selection controller does not carry over to another
    // document.
    qxmaskbar::showMaskToolMenu(m_brushToolSelectionController, m_document.lock(), sender);
}
