/*
 * Runs the mask painting bar: its buttons and draggable labels write to the document's brush
 * settings, and the settings' notifications bring the new values back to the buttons, the brush
 * icon and any open slider popover. Attaching a document first fills the controls, then takes the
 * edited layer's mask as the state to return to, and only then subscribes. The mask is taken again
 * whenever the edited layer changes, so a reset restores the mask that belongs to the layer being
 * painted. Handlers fetch the settings anew on each call and do nothing when there are none.
 */
#include "Classes/Commands/QXDocumentCommands.h"
#include "Classes/Masks/Brush/QXDrawingModeController.h"

#include "Classes/Commands/QXUIConst.h"
#include "Classes/Masks/Brush/QXBrushControlController.h"
#include "Classes/Masks/QXBrushToolSelectionController.h"
#include "Classes/Masks/QXMaskBarControls.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Common/QXASuperPopoverController.h"
#include "Frameworks/QXServices/UI/Common/QXSingleSliderPopoverController.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXFineTuneTextField.h"
#include "Frameworks/QXServices/UI/Controls/QXModeBar.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenuGeometry.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QHBoxLayout>

#include <cmath>

QXDrawingModeController::QXDrawingModeController(QWidget* parent)
    : QXViewController(parent)
{
    QHBoxLayout* layout = qxmodebar::styleBar(this);

    m_maskToolButton = qxmodebar::textButton(this, QStringLiteral("Brush"), 64);
    connect(m_maskToolButton, &QAbstractButton::clicked, this, [this] { selectBrushToolButtonClicked(m_maskToolButton); });
    m_showMaskButton = qxmodebar::textButton(this, QStringLiteral("Show Mask"));
    connect(m_showMaskButton, &QAbstractButton::clicked, this, [this] { showMaskButtonClicked(); });
    m_drawButton = qxmodebar::textButton(this, QStringLiteral("Draw"), 48);
    connect(m_drawButton, &QAbstractButton::clicked, this, [this] {
        // Draw is flipped before its handler, which reads the pushed state to choose between
        // drawing and erasing. Erase needs no flip, since its handler sets the same state whatever
        // the button shows.
        m_drawButton->setPushed(!m_drawButton->pushed());
        buttonDrawClick();
    });
    m_eraseButton = qxmodebar::textButton(this, QStringLiteral("Erase"), 48);
    connect(m_eraseButton, &QAbstractButton::clicked, this, [this] { buttonEraseClick(); });

    m_brushButton = qxmodebar::pictogramButton(this);
    connect(m_brushButton, &QAbstractButton::clicked, this, [this] { brushButtonClicked(); });

    // Creates a label with its value button, stores them in the members passed by reference and
    // adds them to the layout at once. The calls must therefore stand where the groups should
    // appear, between the brush button and the stretch.
    const auto valueGroup = [&](const QString& caption, QPointer<QXFineTuneTextField>& label,
                                QPointer<QXAbstractButton>& button, void (QXDrawingModeController::*action)()) {
        label = new QXFineTuneTextField(this);
        label->setText(QXSLocalization::localizedStringForKey(caption));
        button = qxmodebar::textButton(this, QString(), qxmodebar::valueButtonWidth());
        connect(button, &QAbstractButton::clicked, this, [this, action] { (this->*action)(); });
        layout->addWidget(label);
        layout->addWidget(button);
    };

    // The layout order is set here, apart from the creation order above; the stretch further down
    // pushes Reset and Done to the far end.
    layout->addWidget(m_maskToolButton);
    layout->addSpacing(qxmodebar::groupSpacing());
    layout->addWidget(m_showMaskButton);
    layout->addSpacing(qxmodebar::groupSpacing());
    layout->addWidget(m_drawButton);
    layout->addWidget(m_eraseButton);
    layout->addSpacing(qxmodebar::groupSpacing());
    layout->addWidget(m_brushButton);
    valueGroup(QStringLiteral("Size"), m_sizeLabel, m_btnSize, &QXDrawingModeController::btnSizePressed);
    valueGroup(QStringLiteral("Softness"), m_softnessLabel, m_btnSoftness, &QXDrawingModeController::btnSoftnessPressed);
    valueGroup(QStringLiteral("Opacity"), m_opacityLabel, m_btnOpacity, &QXDrawingModeController::btnOpacityPressed);
    layout->addStretch(1);
    m_resetButton = qxmodebar::textButton(this, QStringLiteral("Reset"), qxmodebar::standardButtonWidth());
    connect(m_resetButton, &QAbstractButton::clicked, this, [this] { onReset(); });
    m_doneButton = qxmodebar::textButton(this, QStringLiteral("Done"), qxmodebar::standardButtonWidth());
    connect(m_doneButton, &QAbstractButton::clicked, this, [this] { doneButtonClick(); });
    layout->addWidget(m_resetButton);
    layout->addWidget(m_doneButton);
}

QXDrawingModeController::~QXDrawingModeController()
{
    // The observers go first, so a notification sent while the popovers close can't call into a
    // bar that is being destroyed. The loop below walks copies of the three fields, so a close
    // callback that clears a field doesn't disturb it.
    m_observers.clear();
    // Popovers of a bar that goes away close with it.
    for (const auto& popover : { m_sizePopover, m_softnessPopover, m_opacityPopover })
        if (popover)
            popover->closePopover();
    if (m_brushPanelPopover)
        m_brushPanelPopover->closePopover();
}

void QXDrawingModeController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // Attaching the same document again must not take a new initial mask, or a later reset would
    // return to the mask as painted so far.
    if (mainModel == m_document.lock())
        return;
    m_document = mainModel;
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : nullptr);
    // Nothing tied to the previous document may stay: its observers go, and so does the tool
    // selection controller used with it. With a null model the bar stays unsubscribed.
    m_observers.clear();
    m_brushToolSelectionController.reset();
    if (mainModel)
        viewDidLoad();
}

QXBrushSettings* QXDrawingModeController::brushSettings() const
{
    // Locked on each call, so the pointer isn't kept past the document. Callers use it at once and
    // must expect null.
    const auto document = m_document.lock();
    const auto state = document ? document->appState() : nullptr;
    return state ? &state->brushSettings() : nullptr;
}

void QXDrawingModeController::viewDidLoad()
{
    updateBrushState();
    updateValueButtons();
    updateBrushIcon();
    configureFineTuneLabels();
    // Taken while loading, before the user can paint through this bar.
    saveInitialMask();

    const auto document = m_document.lock();
    QXBrushSettings* settings = brushSettings();
    QPointer<QXDrawingModeController> weak(this);
    // Wraps a handler so that it runs through a guarded pointer to the bar. The handlers take the
    // bar as an argument and capture nothing, so none of them holds a raw pointer to it.
    const auto add = [&](const QString& name, const void* sender,
                         std::function<void(QXDrawingModeController&)> handler) {
        m_observers.emplace_back(
            name, sender, whileAlive(weak, [handler](auto* self, const QXNotification&) { handler(*self); }));
    };
    add(QXBrushSettings::kQXBrushSettingsStateDidChangeNotification, settings,
        [](QXDrawingModeController& c) { c.brushSettingsStateDidChange(); });
    add(QXBrushSettings::kQXBrushSettingsShowMaskDidChangeNotification, settings,
        [](QXDrawingModeController& c) { c.brushSettingsShowMaskDidChange(); });
    // A null sender matches any popover, not just those opened from this bar. While one shows, the
    // labels give up their brush cursors.
    add(QXSuperPopoverController::kQXSuperPopoverDidShow, nullptr,
        [](QXDrawingModeController& c) { c.setCustomCursorsEnabled(false); });
    add(QXSuperPopoverController::kQXSuperPopoverDidClose, nullptr,
        [](QXDrawingModeController& c) { c.setCustomCursorsEnabled(true); });
    // One notification covers size, softness and opacity, so the three value buttons and the icon
    // are refreshed together.
    add(QXBrushSettings::kQXBrushSettingsDidChangeNotification, settings, [](QXDrawingModeController& c) {
        c.updateValueButtons();
        c.updateBrushIcon();
    });
    // Another edited layer needs its own initial mask; keeping the old one would put one layer's
    // mask on another at the next reset.
    if (const auto processor = document->imageProcessor())
        add(QXRavxProcessor::kQXImageProcessorEditedLayerDidChange, processor.get(), [](QXDrawingModeController& c) { c.saveInitialMask(); });
    add(QXDocumentCommands::kQXResetToInitialMaskNotification, document->appState().get(),
        [](QXDrawingModeController& c) { c.resetToInitialMask(); });

    if (settings)
        m_showMaskButton->setPushed(settings->showMask());
}

void QXDrawingModeController::updateBrushState()
{
    // State 0 is drawing and 1 is erasing. This only pushes the matching button;
    // brushSettingsStateDidChange also releases the other one when the state changes later.
    if (QXBrushSettings* settings = brushSettings()) {
        if (settings->drawState() == 1)
            m_eraseButton->setPushed(true);
        else if (settings->drawState() == 0)
            m_drawButton->setPushed(true);
    }
}

// Doubled before rounding, so half steps of the radius still show: 12.5 gives 25, while rounding
// first would give 26.
QString QXDrawingModeController::sizeTitle(double radius) { return QString::number(std::llround(2 * radius)); }

QString QXDrawingModeController::percentTitle(double value)
{
    // Rounds to a whole percent with halves away from zero: 49.5 shows as 50%.
    return QString::number(std::llround(value)) + QLatin1Char('%');
}

void QXDrawingModeController::updateValueButtons()
{
    QXBrushSettings* settings = brushSettings();
    if (!settings)
        return;
    m_btnSize->setText(sizeTitle(settings->brushRadius()));
    m_btnSoftness->setText(percentTitle(settings->softness()));
    m_btnOpacity->setText(percentTitle(settings->opacity()));
    // An open popover follows changes made elsewhere, such as by dragging a label. It gets the
    // same rounded number as its button, so the two agree.
    if (m_sizePopover)
        m_sizePopover->updateSliderValue(double(std::llround(2 * settings->brushRadius())));
    if (m_softnessPopover)
        m_softnessPopover->updateSliderValue(double(std::llround(settings->softness())));
    if (m_opacityPopover)
        m_opacityPopover->updateSliderValue(double(std::llround(settings->opacity())));
}

void QXDrawingModeController::updateBrushIcon()
{
    if (QXBrushSettings* settings = brushSettings()) {
        // Both images are drawn from the current settings, so they must be made again after each
        // change for the icon to match the brush.
        m_brushButton->setImage(QPixmap::fromImage(settings->brushImagePushed(false)));
        m_brushButton->setPushedImage(QPixmap::fromImage(settings->brushImagePushed(true)));
    }
}

void QXDrawingModeController::configureFineTuneLabels()
{
    QPointer<QXDrawingModeController> weak(this);
    // The setter is a plain function pointer, and the handler guards both the bar and the label,
    // since either may be gone when it runs.
    const auto wire = [weak](QXFineTuneTextField* label, void (*change)(QXBrushSettings&, double)) {
        QPointer<QXFineTuneTextField> weakLabel(label);
        label->setChangeHandler([weak, weakLabel, change](qint64 delta) {
            QXBrushSettings* settings = weak ? weak->brushSettings() : nullptr;
            if (!settings)
                return;
            // The delta is added to the value stored at that moment, so successive steps add up.
            // From radius 20 a delta of 3 gives 23, and the size button then shows 46.
            change(*settings, double(delta));
            // Read after the change, so the cursor reflects the new value. While a popover is
            // showing, the flag keeps the plain resize cursor in place.
            if (weakLabel && weak->m_customCursorsEnabled)
                weakLabel->setCursor(settings->currentBrushCursorInAdjustMode(true));
        });
    };
    // The size label moves the radius, not the diameter.
    wire(m_sizeLabel, [](QXBrushSettings& s, double d) { s.setBrushRadius(s.brushRadius() + d); });
    wire(m_softnessLabel, [](QXBrushSettings& s, double d) { s.setSoftness(s.softness() + d); });
    wire(m_opacityLabel, [](QXBrushSettings& s, double d) { s.setOpacity(s.opacity() + d); });
}

void QXDrawingModeController::setCustomCursorsEnabled(bool enabled)
{
    // Enabling only sets the flag: a label gets its brush cursor back at its next drag step.
    // Disabling replaces the cursors at once.
    m_customCursorsEnabled = enabled;
    if (!enabled)
        for (QXFineTuneTextField* label : { m_sizeLabel.data(), m_softnessLabel.data(), m_opacityLabel.data() })
            if (label)
                label->setCursor(Qt::SizeHorCursor);
}

void QXDrawingModeController::brushSettingsStateDidChange()
{
    QXBrushSettings* settings = brushSettings();
    if (!settings)
        return;
    // Draw and Erase are never both pushed by this switch. State 2 releases both, and an unknown
    // state leaves them as they are.
    switch (settings->drawState()) {
    case 0: m_drawButton->setPushed(true); m_eraseButton->setPushed(false); break;
    case 1: m_drawButton->setPushed(false); m_eraseButton->setPushed(true); break;
    case 2: m_drawButton->setPushed(false); m_eraseButton->setPushed(false); break;
    default: break;
    }
}

void QXDrawingModeController::brushSettingsShowMaskDidChange()
{
    if (QXBrushSettings* settings = brushSettings())
        m_showMaskButton->setPushed(settings->showMask());
}

void QXDrawingModeController::buttonDrawClick()
{
    // Clicking a pushed Draw releases it and so switches to erasing; the state notification then
    // pushes Erase. From state 2 the click pushes Draw and sets state 0.
    if (QXBrushSettings* settings = brushSettings())
        settings->setDrawState(m_drawButton->pushed() ? 0 : 1);
}

void QXDrawingModeController::buttonEraseClick()
{
    if (QXBrushSettings* settings = brushSettings())
        settings->setDrawState(1);
}

void QXDrawingModeController::showMaskButtonClicked()
{
    const auto document = m_document.lock();
    // The button isn't touched here; it follows the show-mask notification, so it also stays right
    // when the mask is toggled from elsewhere.
    qxmaskbar::toggleShowMask(document ? document->appState() : nullptr);
}

void QXDrawingModeController::openSliderPopover(QXAbstractButton* anchor, PopoverField& field, qint64 min,
    qint64 max, qint64 def, double initial, std::function<void(double)> change)
{
    // A set field means this value's popover is still open, so another click must not open a
    // second one.
    if (field)
        return;
    QPointer<QXDrawingModeController> weak(this);
    // The close callback clears the field through this address, which allows the next click to
    // open a popover again. The address points into the bar, so the callback is tied to the bar's
    // lifetime.
    PopoverField* slot = &field;
    auto* popover = KRCommon::createAndPresentSingleSliderPopover(anchor, QXSliderValues { min, max, def },
        initial, -10, std::move(change), whileAlive(weak, [slot](auto*) { *slot = nullptr; }));
    // The button is pushed only once a popover exists; otherwise it would look open with nothing
    // to close.
    if (!popover)
        return;
    field = popover;
    anchor->setPushed(true);
    // The popover asks for its cursor through this block, so it gets one made from the current
    // settings. An empty result means that there is no brush to show.
    popover->setCursorUpdateBlock([weak]() -> std::optional<QCursor> {
        QXBrushSettings* settings = weak ? weak->brushSettings() : nullptr;
        if (!settings)
            return std::nullopt;
        return settings->currentBrushCursorInAdjustMode(true);
    });
}

void QXDrawingModeController::btnSizePressed()
{
    QXBrushSettings* settings = brushSettings();
    if (!settings)
        return;
    // The settings hold radii, so the limits, the default and the start value are all doubled for
    // the slider. A slider value of 51 becomes radius 26, and the refresh after the change moves
    // the popover to 52.
    const auto values = settings->sizeValues();
    QPointer<QXDrawingModeController> weak(this);
    openSliderPopover(m_btnSize, m_sizePopover, 2 * values.minimum, 2 * values.maximum, 2 * values.defaultValue,
        2 * settings->brushRadius(), [weak](double value) {
            // The slider shows the diameter; halves round away from zero.
            if (QXBrushSettings* s = weak ? weak->brushSettings() : nullptr)
                s->setBrushRadius(std::round(value * 0.5));
        });
}

void QXDrawingModeController::btnSoftnessPressed()
{
    QXBrushSettings* settings = brushSettings();
    if (!settings)
        return;
    // Softness has the same scale in the settings and on the slider, so nothing is converted in
    // either direction.
    const auto values = settings->softnessValues();
    QPointer<QXDrawingModeController> weak(this);
    openSliderPopover(m_btnSoftness, m_softnessPopover, values.minimum, values.maximum, values.defaultValue,
        settings->softness(), [weak](double value) {
            if (QXBrushSettings* s = weak ? weak->brushSettings() : nullptr)
                s->setSoftness(value);
        });
}

void QXDrawingModeController::btnOpacityPressed()
{
    QXBrushSettings* settings = brushSettings();
    if (!settings)
        return;
    // Opacity, too, is passed through unscaled; only the size needs conversion.
    const auto values = settings->opacityValues();
    QPointer<QXDrawingModeController> weak(this);
    openSliderPopover(m_btnOpacity, m_opacityPopover, values.minimum, values.maximum, values.defaultValue,
        settings->opacity(), [weak](double value) {
            if (QXBrushSettings* s = weak ? weak->brushSettings() : nullptr)
                s->setOpacity(value);
        });
}

void QXDrawingModeController::selectBrushToolButtonClicked(QWidget* sender)
{
    qxmaskbar::showMaskToolMenu(m_brushToolSelectionController, m_document.lock(), sender);
}

void QXDrawingModeController::brushButtonClicked()
{
    const auto document = m_document.lock();
    // The field keeps the panel to one instance: while its popover exists, another click does
    // nothing.
    if (!document || m_brushPanelPopover)
        return;
    auto* panel = new QXBrushControlController;
    // The document is attached before the popover is made, so the panel's sliders have their
    // ranges and values when it appears. This is also when the panel chooses which brush it edits.
    panel->setMainModel(document);
    auto* popover = new QXASuperPopoverController(panel, window());
    KRCommon::setupPopoverController(popover, QXSuperMenuSettingsApplicationStyle::applicationToolBarStyle());
    popover->setContentEdgeInsets({ 8, 10, 8, 10 });
    // The close callback needs only the button, so it guards that and not the whole bar.
    QPointer<QXAbstractButton> button(m_brushButton);
    popover->setCloseCallback(whileAlive(button, [](auto* button) { button->setPushed(false); }));
    m_brushButton->setPushed(true);
    m_brushPanelPopover = popover;
    // The rectangle is in the button's own coordinates and covers all of it, so the popover is
    // placed against the button's edge, below it.
    popover->presentPopoverFromRect(QRectF(QPointF(0, 0), QSizeF(m_brushButton->size())), m_brushButton,
        qxarrow::kBelow, true);
}

void QXDrawingModeController::doneButtonClick()
{
    // Done only reports the click as a reaction; the bar neither closes itself nor touches the
    // mask here.
    const auto document = m_document.lock();
    if (const auto reaction = document ? document->reaction() : nullptr)
        reaction->reactionMark(QXUIIdBrushApply);
}

void QXDrawingModeController::saveInitialMask()
{
    const auto document = m_document.lock();
    const auto processor = document ? document->imageProcessor() : nullptr;
    const auto layer = processor ? processor->editedLayer() : nullptr;
    // Null stands for two cases, no edited layer and a layer without a mask; the flag below tells
    // them apart.
    m_initialMask = layer ? layer->getMask() : nullptr;
    m_initialMaskTaken = bool(layer);
}

void QXDrawingModeController::resetToInitialMask()
{
    // The layer is looked up at the time of the reset. The stored mask fits it because
    // saveInitialMask runs at each change of the edited layer.
    const auto document = m_document.lock();
    const auto processor = document ? document->imageProcessor() : nullptr;
    const auto layer = processor ? processor->editedLayer() : nullptr;
    if (!layer)
        return;
    // The history entry is registered before the mask is replaced, while the layer still has its
    // painted mask. The layer's name goes into the action name.
    if (const auto history = document->historyManager())
        history->registerHistoryWithActionName(kBrushResetActionFormat.arg(layer->name()));
    // A layer without a mask when painting began loses the mask again.
    layer->applyMask(m_initialMask, nullptr);
}
