/*
 * Runs the dodge-and-burn option bar as a thin view over shared settings. Clicks, drags and
 * popover sliders write to the settings object, and the handlers registered for its notifications
 * then redraw titles, pressed buttons and enabled fields. The bar holds the document and the
 * settings weakly, so code that reaches for them has to cope with their absence. The controls are
 * built in the constructor, but they show no values until setMainModel has supplied a document.
 */
#include "Classes/Tools/DodgeBurn/QXDodgeBurnOptionSegment.h"

#include "Classes/Canvas/ImageView/Cursors/QXCanvasCursors.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXFineTuneTextField.h"
#include "Frameworks/QXServices/UI/Controls/QXModeBar.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

} // namespace

QXDodgeBurnOptionSegment::QXDodgeBurnOptionSegment()
{
    buildControls();
}

QXDodgeBurnOptionSegment::~QXDodgeBurnOptionSegment()
{
    // Observers go first, so no notification reaches a bar that is half destroyed. The popovers
    // are tracked by QPointer, so one that is already gone reads as null and is skipped;
    // deleteLater leaves the deletion of the others to the event loop.
    remNotificationObserversForMainModel();
    for (const auto& popover : { m_sizeSliderPopoverController, m_strengthSliderPopoverController, m_softnessSliderPopoverController })
        if (popover)
            popover->deleteLater();
}

QString QXDodgeBurnOptionSegment::sizeTitle(double radius)
{
    // The settings keep a radius but the user sees a diameter: 35 is shown as "70".
    return QString::asprintf("%.0f", 2 * radius);
}

QString QXDodgeBurnOptionSegment::percentTitle(double value)
{
    return QString::asprintf("%.0f%%", value);
}

void QXDodgeBurnOptionSegment::buildControls()
{
    setObjectName(QStringLiteral("QXDodgeBurnOptionSegment"));
    QHBoxLayout* layout = qxmodebar::styleBar(this, qxmodebar::Style::Padded);
    // Both helpers append to the layout as they create, so the order of the calls below is the
    // order of the controls on the bar.
    const auto button = [&](const QString& title, const QString& toolTip, auto action) {
        QXButton* made = qxmodebar::paddedButton(this, title, toolTip);
        connect(made, &QAbstractButton::clicked, this, action);
        layout->addWidget(made);
        return made;
    };
    const auto fineTune = [&](const QString& toolTip) {
        auto* field = new QXFineTuneTextField(this);
        field->setText(QStringLiteral("\u2194"));
        field->setToolTip(localized(toolTip));
        layout->addWidget(field);
        return field;
    };
    m_dodgeButton = button(QStringLiteral("Dodge"), QStringLiteral("Lighten"), [this] { onDodge(); });
    m_burnButton = button(QStringLiteral("Burn"), QStringLiteral("Darken"), [this] { onBurn(); });
    m_eraseButton = button(QStringLiteral("Erase"), QStringLiteral("Erase strokes"), [this] { onErase(); });
    layout->addSpacing(qxmodebar::wideGroupSpacing());
    layout->addWidget(new QLabel(localized(QStringLiteral("Size")), this));
    // The value buttons start without a title; cursorDidChange and strengthDidChange fill them in.
    m_sizeButton = button(QString(), QStringLiteral("Brush Size"), [this] { onSizeButtonClicked(); });
    m_sizeLabel = fineTune(QStringLiteral("Drag to change the brush size"));
    layout->addSpacing(qxmodebar::groupSpacing());
    layout->addWidget(new QLabel(localized(QStringLiteral("Strength")), this));
    m_strengthButton = button(QString(), QStringLiteral("Strength"), [this] { onStrengthButtonClicked(); });
    m_strengthLabel = fineTune(QStringLiteral("Drag to change the strength"));
    layout->addSpacing(qxmodebar::groupSpacing());
    layout->addWidget(new QLabel(localized(QStringLiteral("Softness")), this));
    m_softnessButton = button(QString(), QStringLiteral("Softness"), [this] { onSoftnessButtonClicked(); });
    m_softnessLabel = fineTune(QStringLiteral("Drag to change the softness"));
    // The minimum width keeps a short title such as "5%" from shrinking the button.
    for (QXButton* value : { m_sizeButton, m_strengthButton, m_softnessButton })
        value->setMinimumWidth(54);
    // The stretch takes up the spare width and pushes Reset and Done to the far end.
    layout->addStretch();
    m_resetButton = button(QStringLiteral("Reset"), QStringLiteral("Remove all strokes"), [this] { onReset(); });
    m_doneButton = button(QStringLiteral("Done"), QStringLiteral("Done"), [this] { onDone(); });
}

// ---- life cycle

void QXDodgeBurnOptionSegment::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // The old observers are dropped before m_document changes. The new document must be stored
    // before records are built or the bar is refreshed, because settings() looks everything up
    // through m_document.
    remNotificationObserversForMainModel();
    m_document = mainModel;
    m_loadedSettings = settings();
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : static_cast<QObject*>(nullptr));
    configureFineTuneLabels();
    // The three handlers are called by hand to show the current values, since notifications report
    // later changes alone.
    stateDidChange();
    cursorDidChange();
    strengthDidChange();
}

QList<QXNotificationObserverRecord> QXDodgeBurnOptionSegment::notificationObserversForMainModel()
{
    // The wrapper drops the notification's content, so handlers read the current values from the
    // settings instead.
    const auto on = [this](const QString& name, const void* sender, std::function<void()> block) {
        return QXNotificationObserverRecord::instanceWithTarget(this, [block](const QXNotification&) { block(); }, name, sender);
    };
    QList<QXNotificationObserverRecord> records {
        on(QXSuperPopoverController::kQXSuperPopoverDidShow, nullptr, [this] { popoverDidOpen(); }),
        on(QXSuperPopoverController::kQXSuperPopoverDidClose, nullptr, [this] { popoverDidClose(); }),
    };
    // These records are tied to the settings object found at this moment. Without settings the
    // list holds just the two popover records, and the bar would not hear of settings that appear
    // later unless the records are built again.
    if (const auto dodgeBurn = settings()) {
        records << on(QXBaseSettings::QXCursorDidChangeNotification, dodgeBurn.get(), [this] { cursorDidChange(); })
                << on(QXDodgeBurnSettings::QXDodgeBurnStateDidChangeNotification, dodgeBurn.get(), [this] { stateDidChange(); })
                << on(QXDodgeBurnSettings::QXDodgeBurnStrengthDidChangeNotification, dodgeBurn.get(),
                      [this] { strengthDidChange(); });
    }
    return records;
}

// Looks the settings up afresh on each call, and gives null if the document, its app state or the
// settings are missing. The returned shared pointer keeps the settings alive while the caller
// works with them.
std::shared_ptr<QXDodgeBurnSettings> QXDodgeBurnOptionSegment::settings() const
{
    const auto document = m_document.lock();
    const auto state = document ? document->appState() : nullptr;
    return state ? state->dodgeBurnSettings() : nullptr;
}

QCursor QXDodgeBurnOptionSegment::dodgeBurnCursor() const
{
    const auto dodgeBurn = settings();
    if (!dodgeBurn)
        return Qt::ArrowCursor;
    // The ring is made from radius, softness and state; a radius of 35 asks for a diameter of 70.
    // Strength plays no part, which is why strength changes never refresh a cursor.
    return qxcursors::brushCursorWithDiameter(2 * dodgeBurn->brushRadius(), dodgeBurn->softness(),
                                              QXDodgeBurnSettings::cursorTypeForState(dodgeBurn->state()));
}

void QXDodgeBurnOptionSegment::configureFineTuneLabels()
{
    // The handlers keep the settings of this visit, weakly: a later visit has its own bar.
    const std::weak_ptr<QXDodgeBurnSettings> weak = m_loadedSettings;
    // The settings can outlive the bar, so the handlers guard the two separately: the value is
    // changed if the settings exist, and the cursor is refreshed if the bar does too.
    QPointer<QXDodgeBurnOptionSegment> self(this);
    m_sizeLabel->setChangeHandler([weak, self](qint64 delta) {
        if (const auto dodgeBurn = weak.lock()) {
            // The delta is added to the radius, so a drag of 3 takes 35 to 38 and the shown size
            // from 70 to 76, two per unit.
            dodgeBurn->setBrushRadius(dodgeBurn->brushRadius() + double(delta));
            if (self)
                self->m_sizeLabel->setCursor(self->dodgeBurnCursor());
        }
    });
    m_strengthLabel->setChangeHandler(whileAlive(weak, [](const auto& dodgeBurn, qint64 delta) {
        dodgeBurn->setStrength(dodgeBurn->strength() + double(delta));
    }));
    m_softnessLabel->setChangeHandler([weak, self](qint64 delta) {
        if (const auto dodgeBurn = weak.lock()) {
            dodgeBurn->setSoftness(dodgeBurn->softness() + double(delta));
            if (self)
                self->m_softnessLabel->setCursor(self->dodgeBurnCursor());
        }
    });
}

// ---- states

void QXDodgeBurnOptionSegment::onDodge()
{
    // The button's pushed look is not set here; it follows from stateDidChange when the settings
    // report the new state. Burn and Erase work the same way.
    if (const auto dodgeBurn = settings())
        dodgeBurn->setState(1);
}

void QXDodgeBurnOptionSegment::onBurn()
{
    if (const auto dodgeBurn = settings())
        dodgeBurn->setState(2);
}

void QXDodgeBurnOptionSegment::onErase()
{
    if (const auto dodgeBurn = settings())
        dodgeBurn->setState(0);
}

void QXDodgeBurnOptionSegment::stateDidChange()
{
    // Everything is first put back to neutral, so at most one button ends up pushed and leaving
    // the erase state enables strength again. With no settings the bar stays neutral.
    for (QXButton* state : { m_dodgeButton, m_burnButton, m_eraseButton })
        state->setPushed(false);
    m_strengthButton->setEnabled(true);
    m_strengthLabel->setEnabled(true);
    const auto dodgeBurn = settings();
    if (!dodgeBurn)
        return;
    switch (dodgeBurn->state()) {
    case 0:
        m_eraseButton->setPushed(true);
        // Erasing always takes strokes back at full strength.
        m_strengthButton->setEnabled(false);
        m_strengthLabel->setEnabled(false);
        break;
    case 1: m_dodgeButton->setPushed(true); break;
    case 2: m_burnButton->setPushed(true); break;
    default: break;
    }
}

void QXDodgeBurnOptionSegment::cursorDidChange()
{
    // Radius and softness share one notification, so both titles are rewritten whichever changed.
    // Without settings the old titles stay.
    if (const auto dodgeBurn = settings()) {
        m_sizeButton->setText(sizeTitle(dodgeBurn->brushRadius()));
        m_softnessButton->setText(percentTitle(dodgeBurn->softness()));
    }
}

void QXDodgeBurnOptionSegment::strengthDidChange()
{
    if (const auto dodgeBurn = settings())
        m_strengthButton->setText(percentTitle(dodgeBurn->strength()));
}

// ---- popovers

QXSingleSliderPopoverController* QXDodgeBurnOptionSegment::presentPopover(QXButton* anchor, const QXSliderValues& values,
                                                                         double initial, std::function<void(double)> change,
                                                                         bool showsCursor,
                                                                         QPointer<QXSingleSliderPopoverController>& field)
{
    // The slot is the address of a member of this bar, so the callback that clears it must not run
    // once the bar is gone; whileAlive ties it to self.
    QPointer<QXDodgeBurnOptionSegment> self(this);
    QPointer<QXSingleSliderPopoverController>* slot = &field;
    auto* popover = KRCommon::createAndPresentSingleSliderPopover(
        anchor, values, initial, std::move(change), whileAlive(self, [slot](auto*) { slot->clear(); }));
    field = popover;
    // The popover may be null, so it is tested before the cursor block is set. The block asks for
    // the cursor each time it is called, so the ring follows the value being dragged.
    if (popover && showsCursor)
        popover->setCursorUpdateBlock([self]() -> std::optional<QCursor> {
            // The popover can still be around after the bar; it then gets no cursor.
            if (!self)
                return std::nullopt;
            return self->dodgeBurnCursor();
        });
    return popover;
}

void QXDodgeBurnOptionSegment::onSizeButtonClicked()
{
    const auto dodgeBurn = settings();
    if (!dodgeBurn)
        return;
    const std::weak_ptr<QXDodgeBurnSettings> weak = dodgeBurn;
    // The slider works in radius while the button shows the diameter, so a slider value of 35
    // appears as "70". The change callback holds the settings weakly, so an open popover does not
    // keep them alive.
    presentPopover(m_sizeButton, kQXDodgeBurnBrushRadiusValues, dodgeBurn->brushRadius(),
        whileAlive(weak, [](const auto& shown, double value) { shown->setBrushRadius(value); }), true,
        m_sizeSliderPopoverController);
}

void QXDodgeBurnOptionSegment::onStrengthButtonClicked()
{
    const auto dodgeBurn = settings();
    if (!dodgeBurn)
        return;
    const std::weak_ptr<QXDodgeBurnSettings> weak = dodgeBurn;
    // No cursor is shown here because the ring does not depend on strength.
    presentPopover(m_strengthButton, kQXDodgeBurnStrengthValues, dodgeBurn->strength(),
        whileAlive(weak, [](const auto& shown, double value) { shown->setStrength(value); }), false,
        m_strengthSliderPopoverController);
}

void QXDodgeBurnOptionSegment::onSoftnessButtonClicked()
{
    const auto dodgeBurn = settings();
    if (!dodgeBurn)
        return;
    const std::weak_ptr<QXDodgeBurnSettings> weak = dodgeBurn;
    presentPopover(m_softnessButton, kQXDodgeBurnSoftnessValues, dodgeBurn->softness(),
        whileAlive(weak, [](const auto& shown, double value) { shown->setSoftness(value); }), true,
        m_softnessSliderPopoverController);
}

void QXDodgeBurnOptionSegment::popoverDidOpen()
{
    // All three drag fields are switched off while a popover is open, and their ring cursors are
    // removed until popoverDidClose puts them back.
    for (QXFineTuneTextField* field : { m_sizeLabel, m_strengthLabel, m_softnessLabel }) {
        field->setEnabled(false);
        field->unsetCursor();
    }
}

void QXDodgeBurnOptionSegment::popoverDidClose()
{
    m_sizeLabel->setEnabled(true);
    m_softnessLabel->setEnabled(true);
    // The ring is built again rather than restored, since the popover may have changed the radius
    // or the softness.
    m_sizeLabel->setCursor(dodgeBurnCursor());
    m_softnessLabel->setCursor(dodgeBurnCursor());
    const auto dodgeBurn = settings();
    // Strength must not simply be switched on: in state 0 it stays off, matching stateDidChange.
    // With no settings it is enabled, as it is there.
    m_strengthLabel->setEnabled(!dodgeBurn || dodgeBurn->state() != 0);
}

// ---- leaving and reset

void QXDodgeBurnOptionSegment::onDone()
{
    const auto document = m_document.lock();
    // The bar does not close itself; it passes the mark to the document's reaction object. Without
    // a document or a reaction the click does nothing.
    if (const auto reaction = document ? document->reaction() : nullptr)
        reaction->reactionMark(kEscMark);
}

void QXDodgeBurnOptionSegment::onReset()
{
    const auto dodgeBurn = settings();
    if (!dodgeBurn)
        return;
    // The mask belongs to the settings and the effects to the overlay layer, so both are reset.
    // The layer may be null, in which case resetting the mask is all that happens.
    dodgeBurn->resetDodgeBurnMask();
    if (const auto overlay = dodgeBurn->layer())
        overlay->resetEffects();
}
