/*
 * Carries free-transform input between the bar and the shared transform settings. Typed sizes and
 * angles are posted as parameter changes with the settings object as sender, and the settings' own
 * change notification brings size and angle back into the controls. Flips and the quarter turn
 * leave that path and write a matrix straight to the layer. Settings and layer are looked up at
 * each use and may be absent, while the controls exist from construction on. Done and Cancel pass
 * the decision to the app state; the temporary history is ended later, in closeWithApply, which
 * the change-check notification reaches.
 */
#include "Classes/Tools/Transform/QXTransformModeViewController.h"

#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXTransformSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/Formatters/QXFormatterValidator.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXEditableTextField.h"
#include "Frameworks/QXServices/UI/Controls/QXFineTuneTextField.h"
#include "Frameworks/QXServices/UI/Controls/QXModeBar.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/Helpers/AffineTransformAddition.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace {

// The track runs to ±180, but updateAngleWithValue clamps what is posted to just inside that
// range.
const QXSliderValues kAngleSliderValues { -180, 180, 0 };

QString angleTitle(double degrees)
{
    // Going through an integer avoids a "-0" title: -0.4 shows as 0°. The clamped end 179.99999
    // shows as 180°.
    return QString::number(qint64(std::lround(degrees))) + QStringLiteral("\u00B0");
}

// Return and Tab in a size field: validate, end editing, then the bar or the next field.
class SizeFieldKeys : public QObject {
public:
    // The field is the QObject parent, so Qt deletes the filter together with the field it
    // watches.
    SizeFieldKeys(QXTransformModeViewController* bar, QXEditableTextField* field, QXEditableTextField* next)
        : QObject(field), m_bar(bar), m_field(field), m_next(next)
    {
    }

protected:
    // One filter is installed per field, so the watched object is ignored and m_field used
    // instead. Returning true swallows the key, which keeps Qt from also moving the focus for Tab;
    // other keys go on to the field.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        // The cast relies on the type check above: only a key event may be read as QKeyEvent.
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool ret = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (!ret && key != Qt::Key_Tab)
            return false;
        // Validation comes before the end of editing, so that the text is already corrected when
        // editing finishes. The focus moves last.
        m_bar->validateValueForTextField(m_field);
        m_field->finishEditing();
        if (ret)
            m_bar->setFocus(Qt::OtherFocusReason);
        else
            m_next->setFocus(Qt::TabFocusReason);
        return true;
    }

private:
    QXTransformModeViewController* m_bar;
    QXEditableTextField* m_field;
    QXEditableTextField* m_next;
};

} // namespace

QXTransformModeViewController::QXTransformModeViewController()
    : QXModeOptionBar(QStringLiteral("QXTransformModeViewController.cpp"))
{
    // The controls are created here and not on first use, which is why the other methods use the
    // control pointers without null checks.
    buildControls();
}

QXTransformModeViewController::~QXTransformModeViewController()
{
    // The observer blocks capture this as a raw pointer, so they have to be gone before the bar
    // is.
    remNotificationObserversForMainModel();
    // The QPointer is null if the popover has already been destroyed. deleteLater leaves the
    // deletion to the event loop, so a popover handler still on the stack can return first.
    if (m_angleSliderPopoverController)
        m_angleSliderPopoverController->deleteLater();
}

// The result points into the app state and does not keep it alive. Use it at once and do not store
// it; null means there is no app state.
QXTransformSettings* QXTransformModeViewController::settings() const
{
    const auto state = appState();
    return state ? &state->transformSettings() : nullptr;
}

std::shared_ptr<QXIPLayer> QXTransformModeViewController::transformLayer() const
{
    QXTransformSettings* transform = settings();
    return transform ? transform->transformLayer() : nullptr;
}

// The helper lambdas append to the layout as they create, so the order of the statements is the
// order on screen.
void QXTransformModeViewController::buildControls()
{
    setObjectName(QStringLiteral("QXTransformModeViewController"));
    setFocusPolicy(Qt::ClickFocus);
    QHBoxLayout* layout = qxmodebar::styleBar(this, qxmodebar::Style::Padded);
    const auto button = [&](const QString& title, const QString& toolTip, std::function<void()> action) {
        QXButton* made = makeButton(title, toolTip, std::move(action));
        layout->addWidget(made);
        return made;
    };
    m_rotateLeftButton = button(QStringLiteral("\u21BA"), QStringLiteral("Rotate Left"), [this] { onRotateLeft(); });
    m_flipHorizontalButton = button(QStringLiteral("\u21C6"), QStringLiteral("Flip Horizontal"), [this] { onFlipHorizontal(); });
    m_flipVerticalButton = button(QStringLiteral("\u21C5"), QStringLiteral("Flip Vertical"), [this] { onFlipVertical(); });
    layout->addSpacing(qxmodebar::groupSpacing());
    const auto sizeField = [&](bool width) {
        auto* field = new QXEditableTextField(this);
        field->setObjectName(width ? QStringLiteral("width") : QStringLiteral("height"));
        field->setFixedWidth(64);
        field->setAlignment(Qt::AlignRight);
        // The flag is captured by value, because the block runs long after sizeField has returned.
        field->setDidEndEditingBlock([this, width](const QString&) { width ? widthChanged() : heightChanged(); });
        layout->addWidget(field);
        return field;
    };
    layout->addWidget(new QLabel(QXSLocalization::localizedStringForKey(QStringLiteral("W:")), this));
    m_textFieldWidth = sizeField(true);
    // The click flips the pushed state first, since onLockButtonClick reads that state as the new
    // lock value.
    m_lockButton = button(QStringLiteral("Lock"), QStringLiteral("Lock Proportions"), [this] {
        m_lockButton->setPushed(!m_lockButton->pushed());
        onLockButtonClick();
    });
    layout->addWidget(new QLabel(QXSLocalization::localizedStringForKey(QStringLiteral("H:")), this));
    m_textFieldHeight = sizeField(false);
    // Each filter names the other field as next, so Tab goes round between width and height and
    // does not leave the pair.
    m_textFieldWidth->installEventFilter(new SizeFieldKeys(this, m_textFieldWidth, m_textFieldHeight));
    m_textFieldHeight->installEventFilter(new SizeFieldKeys(this, m_textFieldHeight, m_textFieldWidth));
    // The Lock button is created between the two fields; this makes height follow width directly
    // in Qt's focus chain. It matters for Shift+Tab, which Qt reports as Key_Backtab and the
    // filters let through.
    setTabOrder(m_textFieldWidth, m_textFieldHeight);
    // The validator and the bar are given the same formatter object. The bar keeps its pointer to
    // change the limits later, in adjustTextFieldsMaxValues.
    const auto formatterFor = [](QXEditableTextField* field) {
        auto formatter = std::make_shared<QXCropTransformNumberFormatter>();
        field->setValidator(new QXFormatterValidator(formatter, field));
        return formatter;
    };
    m_widthFormatter = formatterFor(m_textFieldWidth);
    m_heightFormatter = formatterFor(m_textFieldHeight);
    layout->addSpacing(qxmodebar::groupSpacing());
    m_angleValueBtn = button(angleTitle(0), QStringLiteral("Angle"), [this] { showAngleSlider(m_angleValueBtn); });
    m_angleValueBtn->setMinimumWidth(64);
    m_angleFineTuneTextField = new QXFineTuneTextField(this);
    m_angleFineTuneTextField->setText(QStringLiteral("\u2194"));
    m_angleFineTuneTextField->setToolTip(QXSLocalization::localizedStringForKey(QStringLiteral("Drag to rotate")));
    m_angleFineTuneTextField->setChangeHandler([this](qint64 step) { fineTuneAngle(step); });
    layout->addWidget(m_angleFineTuneTextField);
    layout->addStretch();
    m_resetButton = button(QStringLiteral("Reset"), QStringLiteral("Reset Transform"), [this] { btnResetPressed(); });
    m_cancelButton = button(QStringLiteral("Cancel"), QStringLiteral("Cancel"), [this] { cancelButtonClick(); });
    m_doneButton = button(QStringLiteral("Done"), QStringLiteral("Apply Transform"), [this] { doneButtonClick(); });
}

// ---- life cycle

void QXTransformModeViewController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // Observers of the previous document go first, while m_document still refers to it.
    remNotificationObserversForMainModel();
    // Must be set before the base class is called, as notificationObserversForMainModel reads it.
    m_document = mainModel;
    if (!settings()) {
        QXViewController::setMainModel(static_cast<QObject*>(nullptr));
        return;
    }
    // Fills the fields, the angle title and the limits from the current settings at once, without
    // waiting for the first change notification.
    updateTransformInfo();
    adjustLockButtonState();
    configureFineTuneTextField();
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : static_cast<QObject*>(nullptr));
}

// Builds the records for the current document and app state, and none if either is absent. Each
// record is tied to a sender, so notifications of another document's history bar or of other
// settings are not meant for this one.
QList<QXNotificationObserverRecord> QXTransformModeViewController::notificationObserversForMainModel()
{
    const auto document = m_document.lock();
    const auto state = appState();
    if (!document || !state)
        return {};
    const auto on = [this](const QString& name, const void* sender, std::function<void(const QXNotification&)> block) {
        return QXNotificationObserverRecord::instanceWithTarget(this, std::move(block), name, sender);
    };
    const void* model = document->documentObject();
    return {
        on(kQXTopbarHistoryOpenNotification, model, [this](const QXNotification&) { m_angleFineTuneTextField->unsetCursor(); }),
        on(kQXTopbarHistoryCloseNotification, model, [this](const QXNotification&) { configureFineTuneTextField(); }),
        on(QXTransformSettings::QXTransformSettingsDidChangeNotification, &state->transformSettings(),
           [this](const QXNotification&) { updateTransformInfo(); }),
        on(QXAppStateService::kQXTransitChangeCheckNotification, state.get(),
           [this](const QXNotification& n) { appTransitChangeCheck(n.userInfo); }),
        on(kQXTouchBarTransformApplyNotification, state.get(), [this](const QXNotification&) { doneButtonClick(); }),
        on(kQXTouchBarTransformResetNotification, state.get(), [this](const QXNotification&) { btnResetPressed(); }),
    };
}

void QXTransformModeViewController::configureFineTuneTextField()
{
    // Also called when the history list closes, to bring back the drag cursor that was unset when
    // it opened.
    m_angleFineTuneTextField->setCursor(Qt::SizeHorCursor);
}

void QXTransformModeViewController::adjustLockButtonState()
{
    if (QXTransformSettings* transform = settings())
        m_lockButton->setPushed(transform->isLocked());
}

// ---- size fields

void QXTransformModeViewController::updateTransformInfo()
{
    // Both sides are rounded for display only: 199.6 shows as 200, while the limits set at the end
    // are worked out from the unrounded size.
    QXTransformSettings* transform = settings();
    if (!transform)
        return;
    m_textFieldWidth->setText(QString::number(qint64(std::lround(transform->size().width()))));
    m_textFieldHeight->setText(QString::number(qint64(std::lround(transform->size().height()))));
    m_angleValueBtn->setText(angleTitle(transform->angle()));
    adjustTextFieldsMaxValues();
}

// Sets the range each field accepts. With locked proportions the limits are chosen so that neither
// side can push the other below 1 or above kMaximumSide. This has to run again whenever the size
// or the lock changes.
void QXTransformModeViewController::adjustTextFieldsMaxValues()
{
    QXTransformSettings* transform = settings();
    if (!transform)
        return;
    const QSizeF size = transform->size();
    // An empty size has no ratio and would divide by zero below, so it is treated as unlocked.
    if (!transform->isLocked() || size.width() <= 0 || size.height() <= 0) {
        // Unlocked, any side from 1 is allowed again.
        m_widthFormatter->setMinimum(1);
        m_heightFormatter->setMinimum(1);
        m_widthFormatter->setMaximum(kMaximumSide);
        m_heightFormatter->setMaximum(kMaximumSide);
        return;
    }
    // For 400 × 200, r is 2: m is the smaller of 199998 and 49999.5, cut to 49999, and e is 2.
    // Width then takes 2 to 99999 and height 1 to 49999. For 200 × 400 r is 0.5, m and e come out
    // the same and the fields swap roles.
    const double r = size.width() / size.height();
    // Cut down here and rounded up for e, so both limits err to the inside of the range.
    const qint64 m = qint64(std::trunc(std::min(r * kMaximumSide, kMaximumSide / r)));
    const qint64 e = qint64(std::ceil(std::max(r, 1 / r)));
    QXCropTransformNumberFormatter& longer = r >= 1 ? *m_widthFormatter : *m_heightFormatter;
    QXCropTransformNumberFormatter& shorter = r >= 1 ? *m_heightFormatter : *m_widthFormatter;
    longer.setMinimum(e);
    longer.setMaximum(kMaximumSide);
    shorter.setMinimum(1);
    // Beyond a ratio of 99999 to 1, m becomes 0; the floor of 1 keeps the maximum from falling
    // below the minimum.
    shorter.setMaximum(std::max<qint64>(1, m));
}

// Rewrites the text with the value the formatter hands back, and returns whether the text was
// acceptable as typed. A false result therefore still leaves a usable number in the field. Any
// field other than the width field is taken as height.
bool QXTransformModeViewController::validateValueForTextField(QXEditableTextField* field)
{
    QXCropTransformNumberFormatter* formatter = field == m_textFieldWidth ? m_widthFormatter.get() : m_heightFormatter.get();
    QVariant value;
    const bool valid = formatter->getObjectValue(&value, field->text(), nullptr);
    // Text the formatter cannot read at all becomes the minimum, as empty text does.
    field->setText(QString::number(value.isValid() ? value.toLongLong() : formatter->minimum()));
    return valid;
}

// Posts with the settings as sender, so receivers can filter on that object. Without settings the
// change is dropped.
void QXTransformModeViewController::postParam(const QVariantMap& info)
{
    if (QXTransformSettings* transform = settings())
        QXNotificationCenter::defaultCenter().post(QXTransformSettings::QXTransformVCDidChangeParam, transform, info);
}

void QXTransformModeViewController::widthChanged()
{
    // Validated first, so the text is sure to be a number when it is converted. Only the width is
    // sent, even when locked; the height shown changes when the settings report their new size.
    validateValueForTextField(m_textFieldWidth);
    postParam({ { QXTransformSettings::kWidthKey, m_textFieldWidth->text().toLongLong() } });
}

void QXTransformModeViewController::heightChanged()
{
    validateValueForTextField(m_textFieldHeight);
    postParam({ { QXTransformSettings::kHeightKey, m_textFieldHeight->text().toLongLong() } });
}

void QXTransformModeViewController::onLockButtonClick()
{
    if (QXTransformSettings* transform = settings())
        transform->setLocked(m_lockButton->pushed());
    // The limits depend on the lock, so they follow after the settings have taken it.
    adjustTextFieldsMaxValues();
}

// ---- angle

void QXTransformModeViewController::updateAngleWithValue(double degrees)
{
    // Clamping does not catch NaN, as every comparison with it is false; it would go straight
    // through to the settings.
    if (!std::isfinite(degrees))
        return;
    // Angles are cut off and not wrapped: 200 becomes 179.99999, not -160.
    postParam({ { QXTransformSettings::kAngleKey, std::clamp(degrees, -kMaximumAngle, kMaximumAngle) } });
}

void QXTransformModeViewController::fineTuneAngle(qint64 step)
{
    // An open slider got its value when it was shown and would no longer match the angle after
    // this step.
    if (m_angleSliderPopoverController)
        m_angleSliderPopoverController->closePopover();
    // The step is added to the exact angle, not to the rounded title: 10.4 and a step of 3 give
    // 13.4.
    if (QXTransformSettings* transform = settings())
        updateAngleWithValue(transform->angle() + double(step));
}

void QXTransformModeViewController::showAngleSlider(QWidget* sender)
{
    QXTransformSettings* transform = settings();
    QPointer<QXTransformModeViewController> self(this);
    // Both callbacks go through a guarded pointer, as the popover may outlive the bar. The closing
    // one clears the member, so fineTuneAngle does not try to close it again.
    m_angleSliderPopoverController = KRCommon::createAndPresentSingleSliderPopover(sender, kAngleSliderValues,
        transform ? transform->angle() : 0,
        whileAlive(self, [](auto* self, double value) { self->updateAngleWithValue(value); }),
        whileAlive(self, [](auto* self) { self->m_angleSliderPopoverController.clear(); }));
}

// ---- flips and the quarter turn

QTransform QXTransformModeViewController::flippedHorizontally(const QTransform& t, const QSizeF& size)
{
    // Row vectors: the point map runs first, then t.
    return QTransform(-1, 0, 0, 1, size.width(), 0) * t;
}

// The mirror is done in the layer's own coordinates, before t, so a rotated layer flips about its
// own axis and not the canvas's. With height 100, y = 30 goes to 70.
QTransform QXTransformModeViewController::flippedVertically(const QTransform& t, const QSizeF& size)
{
    return QTransform(1, 0, 0, -1, 0, size.height()) * t;
}

// Unlike the flips, the turn comes after t and works in canvas coordinates, so the visible centre
// stays in place.
QTransform QXTransformModeViewController::rotatedLeft(const QTransform& t, const QSizeF& size)
{
    // For an identity t and size 100 × 40, c is (50, 20) and the offsets are 70 and -30. The
    // centre maps to (-20 + 70, 50 - 30), which is (50, 20) again, and (60, 20) maps to (50, 30).
    const QPointF c = t.map(QPointF(size.width() / 2, size.height() / 2));
    // (x, y) ↦ c + R(p − c) with R(x, y) = (−y, x): counter-clockwise with y up.
    const QTransform turn(0, 1, -1, 0, c.x() + c.y(), c.y() - c.x());
    return t * turn;
}

// Shared path of the flips and the quarter turn: reads the layer's transform, lets make derive the
// new one and writes it back. Nothing happens without a layer or with an empty image, whose size
// is a divisor below.
void QXTransformModeViewController::changeLayerTransform(QTransform (*make)(const QTransform&, const QSizeF&))
{
    const auto layer = transformLayer();
    if (!layer)
        return;
    const QSizeF size = layer->imageSize();
    if (size.isEmpty())
        return;
    std::optional<QTransform> current = layer->affineTransform();
    if (!current) {
        // Without a transform the layer is stretched onto the canvas: that is where it is seen.
        const QSizeF canvas = layer->canvasSize();
        // An image of 200 × 100 on a canvas of 400 × 300 starts from scale 2 by 3, so the first
        // flip keeps it where it is seen. An empty canvas gives the identity.
        current = canvas.isEmpty() ? QTransform() : QTransform::fromScale(canvas.width() / size.width(), canvas.height() / size.height());
    }
    layer->setAffineTransform(make(*current, size));
}

void QXTransformModeViewController::onFlipHorizontal()
{
    changeLayerTransform(&flippedHorizontally);
}

void QXTransformModeViewController::onFlipVertical()
{
    changeLayerTransform(&flippedVertically);
}

void QXTransformModeViewController::onRotateLeft()
{
    changeLayerTransform(&rotatedLeft);
}

// ---- Reset, Cancel, Done

void QXTransformModeViewController::btnResetPressed()
{
    // The lock is released in the settings before the limits are worked out, as these read it from
    // there. Unlocking also happens when there is no layer to reset.
    if (QXTransformSettings* transform = settings())
        transform->setLocked(false);
    m_lockButton->setPushed(false);
    adjustTextFieldsMaxValues();
    if (const auto layer = transformLayer())
        layer->setTextureScaleMode(1, true, false);
}

void QXTransformModeViewController::cancelButtonClick()
{
    // Disabled before the call, so a second click cannot send the decision twice.
    m_cancelButton->setEnabled(false);
    if (const auto state = appState())
        state->onSubbarApplyOrCancel(false);
}

void QXTransformModeViewController::doneButtonClick()
{
    m_doneButton->setEnabled(false);
    // Both results are taken before they are tested; a joined condition would skip the height
    // whenever the width fails and leave it uncorrected.
    const bool widthValid = validateValueForTextField(m_textFieldWidth);
    const bool heightValid = validateValueForTextField(m_textFieldHeight);
    if (widthValid && heightValid) {
        if (const auto state = appState())
            state->onSubbarApplyOrCancel(true);
        return;
    }
    // Nothing is applied in this case. With an empty height field, the height becomes the
    // formatter's minimum, both numbers are posted, and the user sees the result before pressing
    // Done again.
    postParam({ { QXTransformSettings::kWidthKey, m_textFieldWidth->text().toLongLong() },
                { QXTransformSettings::kHeightKey, m_textFieldHeight->text().toLongLong() } });
    // The bar stays with the corrected values: Done must work again.
    m_doneButton->setEnabled(true);
}

void QXTransformModeViewController::appTransitChangeCheck(const QVariantMap& userInfo)
{
    const auto state = appState();
    if (!state)
        return;
    state->transitRetain(holdTag(__func__, __LINE__));
    // A notification that carries no apply mode counts as apply.
    closeWithApply(userInfo.value(QXAppStateService::kQXApplyMode, true).toBool());
}

void QXTransformModeViewController::closeWithApply(bool apply)
{
    const auto document = m_document.lock();
    const auto state = appState();
    if (!document || !state)
        return;
    // Cleared before the history manager is read, so that the manager passed to the processor
    // below is the one the document gives without an alternate.
    document->setAlternateHistoryManager(nullptr);
    const auto history = document->historyManager();
    if (const auto processor = document->imageProcessor())
        processor->setHistoryManager(history);
    // Without a history manager there is no temporary history to end, but the event is still
    // fired.
    if (history) {
        if (apply)
            history->applyTemporaryHistory();
        else
            history->cancelTemporaryHistory();
    }
    fireEvent(apply ? QXEditImageScreenAction::transformApplied() : QXEditImageScreenAction::transformCancelled());
    state->transitRelease(holdTag(__func__, __LINE__));
}
