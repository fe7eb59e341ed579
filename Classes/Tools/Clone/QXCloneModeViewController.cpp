/*
 * Runs the option bar of the clone tool: a brush button, three value groups and a Done button. A
 * slider or fine-tune field writes to the clone settings only; their change notifications come
 * back to refresh, which updates the button text, an open slider and the brush icon, so changes
 * made elsewhere show as well. Done only asks the app state to leave, and the settings are applied
 * when appTransitChangeCheck is notified.
 */
#include "Classes/Tools/Clone/QXCloneModeViewController.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Common/QXSingleSliderPopoverController.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXFineTuneTextField.h"
#include "Frameworks/QXServices/UI/Controls/QXModeBar.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QHBoxLayout>

#include <cmath>

QXCloneModeViewController::QXCloneModeViewController()
    : QXModeOptionBar(QStringLiteral("QXCloneModeViewController.cpp"))
{
    buildControls();
}

QXCloneModeViewController::~QXCloneModeViewController()
{
    // The observers go first, so that closing the popovers below does not call back into a bar
    // being destroyed.
    remNotificationObserversForMainModel();
    // Popovers of a bar that goes away close with it.
    for (const auto& popover : { m_sizeSliderPopoverController, m_opacitySliderPopoverController, m_softnessSliderPopoverController })
        if (popover)
            popover->closePopover();
}

void QXCloneModeViewController::buildControls()
{
    setObjectName(QStringLiteral("QXCloneModeViewController"));
    QHBoxLayout* layout = qxmodebar::styleBar(this);
    QXButton* brush = qxmodebar::pictogramButton(this);
    brush->setToolTip(QXSLocalization::localizedStringForKey(QStringLiteral("Brush")));
    connect(brush, &QAbstractButton::clicked, this, [this] { onBrushMenu(m_brushButton); });
    m_brushButton = brush;
    layout->addWidget(brush);
    layout->addSpacing(qxmodebar::groupSpacing());
    // Builds one field and button pair. The handlers outlive this function, so they copy value,
    // while field and button are references used only here to fill in the members.
    const auto valueGroup = [&](const QString& caption, Value value, QPointer<QXFineTuneTextField>& field,
                                QPointer<QXAbstractButton>& button) {
        field = new QXFineTuneTextField(this);
        field->setText(QXSLocalization::localizedStringForKey(caption));
        field->setChangeHandler([this, value](qint64 delta) { fineTune(value, delta); });
        auto* made = qxmodebar::textButton(this, QString(), qxmodebar::valueButtonWidth());
        connect(made, &QAbstractButton::clicked, this, [this, value, made] { openPopover(value, made); });
        button = made;
        layout->addWidget(field);
        layout->addWidget(made);
        layout->addSpacing(6);
    };
    valueGroup(QStringLiteral("Size"), Value::Radius, m_sizeFineTuneTextField, m_diameterButton);
    valueGroup(QStringLiteral("Opacity"), Value::Opacity, m_opacityFineTuneTextField, m_opacityButton);
    valueGroup(QStringLiteral("Softness"), Value::Softness, m_softnessFineTuneTextField, m_softnessButton);
    layout->addStretch(1);
    auto* done = qxmodebar::textButton(this, QStringLiteral("Done"), qxmodebar::standardButtonWidth());
    connect(done, &QAbstractButton::clicked, this, [this, done] { onApply(done); });
    m_applyButton = done;
    layout->addWidget(done);
}

// Null without an app state, which the callers test. The pointer refers into the state, and the
// local hold on it ends on return, so fetch it afresh for each use instead of storing it.
QXCloneAndStampSettings* QXCloneModeViewController::settings() const
{
    const auto state = appState();
    return state ? &state->cloneAndStampSettings() : nullptr;
}

void QXCloneModeViewController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // The old model's observers are removed before m_document changes; the refreshes come last
    // because they read the new settings.
    remNotificationObserversForMainModel();
    m_document = mainModel;
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : static_cast<QObject*>(nullptr));
    refresh(Value::Radius);
    refresh(Value::Opacity);
    refresh(Value::Softness);
    refreshBrushIcon();
}

QList<QXNotificationObserverRecord> QXCloneModeViewController::notificationObserversForMainModel()
{
    const auto state = appState();
    if (!state)
        return {};
    // The settings object's address serves as the sender, which ties these entries to this
    // document's values. The popover entries name no sender, since any popover switches the
    // fine-tune cursors.
    const void* clone = &state->cloneAndStampSettings();
    const auto on = [this](const QString& name, const void* sender, std::function<void(const QXNotification&)> block) {
        return QXNotificationObserverRecord::instanceWithTarget(this, std::move(block), name, sender);
    };
    using S = QXCloneAndStampSettings;
    return {
        on(S::QXCloneAndStampBrushRadiusDidChange, clone, [this](const QXNotification&) { refresh(Value::Radius); }),
        on(S::QXCloneAndStampOpacityDidChange, clone, [this](const QXNotification&) { refresh(Value::Opacity); }),
        on(S::QXCloneAndStampSoftnessDidChange, clone, [this](const QXNotification&) { refresh(Value::Softness); }),
        on(QXAppStateService::kQXTransitChangeCheckNotification, state.get(),
           [this](const QXNotification& n) { appTransitChangeCheck(n.userInfo); }),
        on(QXSuperPopoverController::kQXSuperPopoverDidShow, nullptr,
           [this](const QXNotification&) { setFineTuneCursorsEnabled(false); }),
        on(QXSuperPopoverController::kQXSuperPopoverDidClose, nullptr,
           [this](const QXNotification&) { setFineTuneCursorsEnabled(true); }),
    };
}

// ---- values

QPointer<QXSingleSliderPopoverController>& QXCloneModeViewController::popoverFor(Value value)
{
    switch (value) {
    case Value::Radius: return m_sizeSliderPopoverController;
    case Value::Opacity: return m_opacitySliderPopoverController;
    default: return m_softnessSliderPopoverController;
    }
}

QXAbstractButton* QXCloneModeViewController::buttonFor(Value value) const
{
    switch (value) {
    case Value::Radius: return m_diameterButton;
    case Value::Opacity: return m_opacityButton;
    default: return m_softnessButton;
    }
}

void QXCloneModeViewController::refresh(Value value)
{
    const QXCloneAndStampSettings* clone = settings();
    QXAbstractButton* button = buttonFor(value);
    if (!clone || !button)
        return;
    double shown = 0;
    switch (value) {
    // The settings hold a radius but the bar shows a diameter: a radius of 7.25 gives 14.5 and
    // shows as 15.
    case Value::Radius: shown = std::round(2 * clone->brushRadius()); break;
    case Value::Opacity: shown = std::round(clone->opacity()); break;
    case Value::Softness: shown = std::round(clone->softness()); break;
    }
    button->setText(value == Value::Radius ? QString::number(qint64(shown)) : QStringLiteral("%1%").arg(qint64(shown)));
    // An open slider follows too, so a change made by a fine-tune field moves it.
    if (const auto& popover = popoverFor(value))
        popover->updateSliderValue(shown);
    refreshBrushIcon();
}

void QXCloneModeViewController::refreshBrushIcon()
{
    const QXCloneAndStampSettings* clone = settings();
    if (!clone || !m_brushButton)
        return;
    m_brushButton->setImage(QPixmap::fromImage(clone->brushImagePushed(false)));
    m_brushButton->setPushedImage(QPixmap::fromImage(clone->brushImagePushed(true)));
}

double QXCloneModeViewController::radiusForDiameterValue(double value)
{
    // Radii set from the slider are whole numbers, so an odd diameter moves up: 25 gives 12.5,
    // then 13, which refresh shows as 26 if the settings keep it.
    return std::round(value / 2); // std::round takes halves away from zero
}

QCursor QXCloneModeViewController::adjustingCursor() const
{
    const QXCloneAndStampSettings* clone = settings();
    // The cursor previews the current diameter and softness, so it has to be fetched again after
    // either changes; without settings a plain cross stands in.
    return clone ? QXBaseSettings::brushCursor(2 * clone->brushRadius(), clone->softness(), false, true)
                 : QCursor(Qt::CrossCursor);
}

void QXCloneModeViewController::openPopover(Value value, QWidget* sender)
{
    QXCloneAndStampSettings* clone = settings();
    auto& slot = popoverFor(value);
    // A filled slot means this value's popover is still open, and another click does nothing.
    if (!clone || slot)
        return;
    QXSliderValues values;
    double initial = 0;
    switch (value) {
    case Value::Radius:
        values = { kDiameterSliderValues[0], kDiameterSliderValues[1], kDiameterSliderValues[2] };
        // The size slider works in diameters, so the radius is doubled here and halved again by
        // radiusForDiameterValue in the handler below.
        initial = 2 * clone->brushRadius();
        break;
    case Value::Opacity: {
        const auto triple = clone->opacityValues();
        values = { triple.minimum, triple.maximum, triple.defaultValue };
        initial = clone->opacity();
        break;
    }
    case Value::Softness: {
        const auto triple = clone->softnessValues();
        values = { triple.minimum, triple.maximum, triple.defaultValue };
        initial = clone->softness();
        break;
    }
    }
    // The popover's handlers can run after the bar has gone, so they hold it through a QPointer
    // and test it.
    const QPointer<QXCloneModeViewController> self(this);
    // The first handler reads the settings anew on each slide, as the model may have changed since
    // opening. The last one clears the slot on closing, without which openPopover would refuse to
    // open this value again.
    slot = KRCommon::createAndPresentSingleSliderPopover(
        sender, values, initial,
        [self, value](double v) {
            QXCloneAndStampSettings* s = self ? self->settings() : nullptr;
            if (!s)
                return;
            switch (value) {
            case Value::Radius:
                s->setBrushRadius(radiusForDiameterValue(v));
                break;
            case Value::Opacity:
                s->setOpacity(v);
                break;
            case Value::Softness:
                s->setSoftness(v);
                break;
            }
        },
        whileAlive(self, [value](auto* self) { self->popoverFor(value).clear(); }));
    if (slot)
        slot->setCursorUpdateBlock([self]() -> std::optional<QCursor> {
            if (!self)
                return std::nullopt;
            return self->adjustingCursor();
        });
}

void QXCloneModeViewController::btnDiametrPressed(QWidget* sender) { openPopover(Value::Radius, sender); }
void QXCloneModeViewController::btnOpacityPressed(QWidget* sender) { openPopover(Value::Opacity, sender); }
void QXCloneModeViewController::btnSoftnessPressed(QWidget* sender) { openPopover(Value::Softness, sender); }

void QXCloneModeViewController::fineTune(Value value, qint64 delta)
{
    QXCloneAndStampSettings* clone = settings();
    if (!clone)
        return;
    // The size field moves the radius, not the diameter it shows.
    switch (value) {
    // A step of 1 takes a radius of 20 to 21, so the shown size goes from 40 to 42.
    case Value::Radius: clone->setBrushRadius(clone->brushRadius() + double(delta)); break;
    case Value::Opacity: clone->setOpacity(clone->opacity() + double(delta)); break;
    case Value::Softness: clone->setSoftness(clone->softness() + double(delta)); break;
    }
    // Passes the stored state back in, so the cursor is rebuilt for the new radius or softness
    // without being switched on while a popover is open.
    setFineTuneCursorsEnabled(m_fineTuneCursorsEnabled);
}

void QXCloneModeViewController::setFineTuneCursorsEnabled(bool enabled)
{
    // Remembered for fineTune, which sets the cursors again after each step. Disabled fields fall
    // back to the cursor they inherit.
    m_fineTuneCursorsEnabled = enabled;
    const QCursor cursor = adjustingCursor();
    for (QXFineTuneTextField* field : { m_sizeFineTuneTextField.data(), m_opacityFineTuneTextField.data(),
                                        m_softnessFineTuneTextField.data() }) {
        if (!field)
            continue;
        if (enabled)
            field->setCursor(cursor);
        else
            field->unsetCursor();
    }
}

void QXCloneModeViewController::onBrushMenu(QWidget* sender)
{
    const auto document = m_document.lock();
    if (!document || !sender)
        return;
    m_brushMenu = document->brushMenuForSubbar();
    // The point is the button's lower left corner, in its own coordinates.
    if (m_brushMenu)
        m_brushMenu->show(sender, QPointF(0, sender->height()));
}

// ---- leaving

void QXCloneModeViewController::onApply(QXAbstractButton* sender)
{
    // Disabled before the request goes out, so a second click cannot send it again.
    if (sender)
        sender->setEnabled(false);
    if (const auto state = appState())
        state->onSubbarApplyOrCancel(true);
}

void QXCloneModeViewController::appTransitChangeCheck(const QVariantMap& userInfo)
{
    const auto state = appState();
    if (!state)
        return;
    // The bar's hold covers the apply request; the canvas holds the step itself until the
    // new layer is in, so this one goes back as soon as the request is made.
    QXTransitHold hold(state, QStringLiteral("[QXCloneModeViewController.cpp appTransitChangeCheck:]:%1").arg(__LINE__));
    // A notification without the apply key counts as apply.
    closeWithApply(userInfo.value(QXAppStateService::kQXApplyMode, true).toBool());
}

void QXCloneModeViewController::closeWithApply(bool apply)
{
    // Cancelling asks nothing of the settings here; only a true value reaches their apply.
    if (!apply)
        return;
    if (QXCloneAndStampSettings* clone = settings())
        clone->apply();
}
