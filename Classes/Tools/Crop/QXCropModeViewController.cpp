/*
 * Drives the crop tool's option bar: it turns clicks, typed sizes and angle drags into changes of
 * the crop description kept in the document's crop settings, and shows that description back.
 * Angle changes install a fresh copy, which the settings announce; sizes, guides, lock and ratios
 * edit the description in place and must post the parameter notification themselves. Rotating and
 * flipping go straight to the processor. On leaving, the Apply and Cancel buttons only ask the app
 * state, whose change check comes back as a notification; the bar then takes a transit hold and
 * closeWithApply() commits the crop or restores the snapshot taken in setMainModel().
 */
#include "Classes/Tools/Crop/QXCropModeViewController.h"

#include "Classes/Commands/QXDocumentCommands.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXCropModeSettings.h"
#include "Classes/Tools/Crop/QXCropCustomRatioWindow.h"
#include "Classes/Tools/Crop/QXCropRatios.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "Frameworks/QXServices/UI/Common/QXSingleSliderPopoverController.h"
#include "Frameworks/QXServices/UI/Controls/Formatters/QXFormatterValidator.h"
#include "Frameworks/QXServices/UI/Controls/Formatters/QXNumberFormatter.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXEditableTextField.h"
#include "Frameworks/QXServices/UI/Controls/QXFineTuneTextField.h"
#include "Frameworks/QXServices/UI/Controls/QXModeBar.h"
#include "Frameworks/QXServices/UI/Controls/QXSSliderView.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXLayerState.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Limits both the slider in the bar and what updateAngleWithValue() accepts. The popover's range
// below repeats the same 45 degrees, so change the two together.
constexpr double kMaximumAngle = 45;
constexpr double kFineTunePerPoint = 0.2;
const QXSliderValues QXDefaultSliderValue { -45, 45, 0 };

// btnAnglePressed() reads this text back into a number by removing the degree sign, so anything
// else added here would break that parsing.
QString angleTitle(double degrees)
{
    return QString::asprintf("%.02f\u00B0", degrees);
}

// The angle as the button shows it, so a typed "2.5" or "2.5°" reads as degrees.
std::shared_ptr<QXNumberFormatter> angleFormatter()
{
    auto formatter = std::make_shared<QXNumberFormatter>();
    formatter->setFormat(QStringLiteral("%.02f\u00B0"));
    return formatter;
}

// Whether `frame` is `base` as a turn fits it into the image: shrunk about the same centre, in the
// same proportions (to the pixel). A frame the user moved or reshaped is not.
bool isFittedFrom(const QRectF& frame, const QRectF& base)
{
    // The empty check also keeps the division below away from a zero width. One pixel of growth is
    // tolerated as rounding.
    if (frame.isEmpty() || base.isEmpty() || frame.width() > base.width() + 1 || frame.height() > base.height() + 1)
        return false;
    // With a base of 1000 by 500, a frame of 800 by 400 about the same centre has scale 0.8 and
    // 500 * 0.8 - 400 = 0, so it counts as fitted. A frame of 800 by 500 misses by 100 and does
    // not.
    const QPointF offset = frame.center() - base.center();
    const double scale = frame.width() / base.width();
    return std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1 && std::abs(base.height() * scale - frame.height()) <= 1.5;
}

// A field left alone when it already shows the number: a repaint of the bar on every drag step.
void showNumber(QLineEdit* field, qint64 value)
{
    const QString text = QString::number(value);
    if (field->text() != text)
        field->setText(text);
}

} // namespace

QXCropModeViewController::QXCropModeViewController()
    : QXModeOptionBar(QStringLiteral("QXCropModeViewController.cpp"))
{
    buildControls();
}

// The observers go first so that no notification reaches a bar being torn down. The popover is a
// separate object and is released through the event loop.
QXCropModeViewController::~QXCropModeViewController()
{
    remNotificationObserversForMainModel();
    if (m_angleSliderPopoverController)
        m_angleSliderPopoverController->deleteLater();
}

std::shared_ptr<QXRavxProcessor> QXCropModeViewController::processor() const
{
    const auto document = m_document.lock();
    return document ? document->imageProcessor() : nullptr;
}

// Null without a document or app state, and callers check for that. The pointer belongs to the app
// state, so fetch it anew for each action instead of keeping it.
QXCropModeSettings* QXCropModeViewController::settings() const
{
    const auto state = appState();
    return state ? &state->cropModeSettings() : nullptr;
}

void QXCropModeViewController::buildControls()
{
    setObjectName(QStringLiteral("QXCropModeViewController"));
    QHBoxLayout* layout = qxmodebar::styleBar(this, qxmodebar::Style::Padded);
    const auto button = [&](const QString& title, const QString& toolTip, std::function<void()> action) {
        QXButton* made = makeButton(title, toolTip, std::move(action));
        layout->addWidget(made);
        return made;
    };
    m_rotateButton = button(QStringLiteral("\u21BA"), QStringLiteral("Rotate Left"), [this] { rotateButtonClicked(); });
    m_flipHorButton = button(QStringLiteral("\u21C6"), QStringLiteral("Flip Horizontal"), [this] { flipHorButtonClicked(); });
    m_flipVertButton = button(QStringLiteral("\u21C5"), QStringLiteral("Flip Vertical"), [this] { flipVertButtonClicked(); });
    layout->addSpacing(qxmodebar::groupSpacing());
    m_btnRatio = button(QStringLiteral("Free"), QStringLiteral("Aspect Ratio"), [this] { btnRatioPressed(m_btnRatio); });
    m_btnRatio->setMinimumWidth(96);
    m_lockButton = button(QStringLiteral("Lock"), QStringLiteral("Lock Proportions"), [this] { toggleLockButton(); });
    const auto sizeField = [&](bool width) {
        auto* field = new QXEditableTextField(this);
        field->setObjectName(width ? QStringLiteral("width") : QStringLiteral("height"));
        field->setFixedWidth(56);
        field->setAlignment(Qt::AlignRight);
        // Runs when editing ends, not on each keystroke, so a half-typed number never reaches the
        // crop.
        field->setDidEndEditingBlock([this, width](const QString&) { width ? widthChanged() : heightChanged(); });
        layout->addWidget(field);
        return field;
    };
    m_widthTextField = sizeField(true);
    layout->addWidget(new QLabel(QStringLiteral("\u00D7"), this));
    m_heightTextField = sizeField(false);
    layout->addSpacing(qxmodebar::groupSpacing());
    m_angleValueBtn = button(angleTitle(0), QStringLiteral("Angle"), [this] { btnAnglePressed(m_angleValueBtn); });
    m_angleValueBtn->setMinimumWidth(64);
    m_angleSlider = new QXSSliderView(this);
    m_angleSlider->setMinimumValue(-kMaximumAngle);
    m_angleSlider->setMaximumValue(kMaximumAngle);
    m_angleSlider->setDefaultValue(0);
    m_angleSlider->setFixedWidth(120);
    m_angleSlider->setNumberFormatter(angleFormatter());
    // The two blocks form a pair: each change installs a description marked as adjusting, and the
    // end block installs one with the mark cleared. The popover and the fine-tune field follow the
    // same pattern.
    m_angleSlider->setDidChangeBlock([this](double value) { updateAngleWithValue(value); });
    m_angleSlider->setDidEndChangingBlock([this](double) { endUpdatingAngle(); });
    layout->addWidget(m_angleSlider);
    m_angleFineTuneTextField = new QXFineTuneTextField(this);
    m_angleFineTuneTextField->setText(QStringLiteral("\u2194"));
    m_angleFineTuneTextField->setToolTip(QXSLocalization::localizedStringForKey(QStringLiteral("Drag to straighten")));
    // A tenth of a degree per point of drag (a change of 0.2), a degree with Shift.
    m_angleFineTuneTextField->setValueChangeHandler([this](double delta) { fineTuneAngle(delta); }, kFineTunePerPoint);
    m_angleFineTuneTextField->installEventFilter(this);
    layout->addWidget(m_angleFineTuneTextField);
    layout->addSpacing(qxmodebar::groupSpacing());
    m_ruleOfThirdsButton = button(QStringLiteral("Thirds"), QStringLiteral("Rule of Thirds"), [this] { toggleGuides(m_ruleOfThirdsButton); });
    m_goldenRationButton = button(QStringLiteral("Golden"), QStringLiteral("Golden Ratio"), [this] { toggleGuides(m_goldenRationButton); });
    layout->addStretch();
    m_resetButton = button(QStringLiteral("Reset"), QStringLiteral("Reset Crop"), [this] { btnResetPressed(); });
    m_cancelButton = button(QStringLiteral("Cancel"), QStringLiteral("Cancel"), [this] { cancelButtonClick(); });
    m_applyButton = button(QStringLiteral("Apply"), QStringLiteral("Apply Crop"), [this] { applyButtonClick(); });
}

// ---- life cycle

void QXCropModeViewController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // Observers are dropped while the old document is still the current one, because their senders
    // are that document's objects. Only then is m_document replaced and the new settings looked up
    // through it.
    remNotificationObserversForMainModel();
    m_document = mainModel;
    QXCropModeSettings* crop = settings();
    if (!crop) {
        QXViewController::setMainModel(static_cast<QObject*>(nullptr));
        return;
    }
    update();
    // Without a description the size is invalid, and the maximum is then raised to the minimum
    // crop side, so a formatter never gets a maximum below its minimum.
    const QSizeF imageSize = crop->cropDescription() ? crop->cropDescription()->imageSize() : QSizeF();
    const auto formatterFor = [&](QXEditableTextField* field, double maximum) {
        auto formatter = std::make_shared<QXCropTransformNumberFormatter>();
        formatter->setMinimum(qint64(QXCropModeSettings::kMinimumCropSide));
        formatter->setMaximum(std::max<qint64>(qint64(QXCropModeSettings::kMinimumCropSide), qint64(maximum)));
        field->setValidator(new QXFormatterValidator(formatter, field));
        return formatter;
    };
    m_widthFormatter = formatterFor(m_widthTextField, imageSize.width());
    m_heightFormatter = formatterFor(m_heightTextField, imageSize.height());
    // The snapshot for this visit: closeWithApply() puts it back on cancel, so it has to be taken
    // before the user can change anything.
    crop->setInitialCropDescription(crop->cropDescription());
    const quint64 guides = crop->cropDescription() ? crop->cropDescription()->guidesType() : 0;
    m_ruleOfThirdsButton->setPushed(guides == 0);
    m_goldenRationButton->setPushed(guides != 0);
    // Rebuilds the menu on each change of document, so its items match the current list of custom
    // ratios.
    updateCropRatioMenu();
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : static_cast<QObject*>(nullptr));
}

// Each record names its sender, either this document's app state or its crop settings, so that
// another open document's events are not taken for this one's. Without an app state there is
// nothing to observe.
QList<QXNotificationObserverRecord> QXCropModeViewController::notificationObserversForMainModel()
{
    const auto state = appState();
    if (!state)
        return {};
    const auto on = [this](const QString& name, const void* sender, std::function<void(const QXNotification&)> block) {
        return QXNotificationObserverRecord::instanceWithTarget(this, std::move(block), name, sender);
    };
    return {
        on(QXAppStateService::kQXTransitChangeCheckNotification, state.get(),
           [this](const QXNotification& n) { appTransitChangeCheck(n.userInfo); }),
        on(kQXTouchBarCropApplyNotification, state.get(), [this](const QXNotification&) { applyButtonClick(); }),
        on(QXDocumentCommands::kQXCropResetNotification, state.get(), [this](const QXNotification&) { btnResetPressed(); }),
        on(QXCropModeSettings::kQXCropModeSettingsCropDescriptionDidChange, &state->cropModeSettings(),
           [this](const QXNotification&) { update(); }),
    };
}

bool QXCropModeViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The fine-tune field tells only steps; its release ends the continuous change.
    if (watched == m_angleFineTuneTextField) {
        // A release counts only after a press seen here, so a stray one does not end an adjustment
        // that never began. The event is passed on in either case, since the field needs it for
        // its own drag handling.
        if (event->type() == QEvent::MouseButtonPress)
            m_fineTuning = true;
        else if (event->type() == QEvent::MouseButtonRelease && m_fineTuning) {
            m_fineTuning = false;
            endUpdatingAngle();
        }
    }
    return QXViewController::eventFilter(watched, event);
}

// ---- showing the description

void QXCropModeViewController::update()
{
    if (QXCropModeSettings* crop = settings())
        updateWithDescription(crop->cropDescription());
}

// The bar's one path from description to controls, reached from setMainModel(), from the settings'
// change notification and from applyAspectRatio(). Sides are cut to whole pixels, so a width of
// 300.9 shows as 300. With no description the controls keep what they show.
void QXCropModeViewController::updateWithDescription(const std::optional<QXTCropDescription>& description)
{
    if (!description)
        return;
    const QRectF rect = description->cropRect();
    showNumber(m_widthTextField, qint64(rect.width()));
    showNumber(m_heightTextField, qint64(rect.height()));
    const double degrees = degreesValueFromRadialValue(description->rotation());
    m_angleValueBtn->setText(angleTitle(degrees));
    m_angleSlider->setValue(degrees);
    configureRatioButtonWithRatio(description->aspectRatio());
}

void QXCropModeViewController::configureRatioButtonWithRatio(const QSizeF& ratio)
{
    // The title is looked up among the fixed and custom ratios, so the custom list has to be up to
    // date before this runs. The suffix is the arrow that marks a menu.
    m_btnRatio->setText(qxcropratios::ratioButtonTitleForAspectRatio(ratio, customRatios()) + QStringLiteral("  \u25BE"));
}

// The settings object is the sender, so a listener can tell documents apart. The user info is
// empty unless a typed size names the changed side.
void QXCropModeViewController::postParamDidChange(const QVariantMap& userInfo)
{
    if (QXCropModeSettings* crop = settings())
        QXNotificationCenter::defaultCenter().post(QXCropModeSettings::QXCropDescParamDidChangeNotification, crop, userInfo);
}

// ---- orientation

void QXCropModeViewController::rotateButtonClicked()
{
    // The turn is carried out by the processor on the image itself and does not pass through the
    // crop description here, unlike the straightening angle.
    if (const auto images = processor())
        images->rotateFlip(0);
}

void QXCropModeViewController::flipHorButtonClicked()
{
    if (const auto images = processor())
        images->rotateFlip(2);
}

void QXCropModeViewController::flipVertButtonClicked()
{
    if (const auto images = processor())
        images->rotateFlip(3);
}

// ---- angle

double QXCropModeViewController::degreesValueFromRadialValue(double radians)
{
    // Brings the angle into -180 to 180 by whole turns: 3π/2 gives 270, which becomes -90. Exactly
    // 180 or -180 is left alone.
    double degrees = radians * 180 / std::numbers::pi;
    while (degrees > 180)
        degrees -= 360;
    while (degrees < -180)
        degrees += 360;
    return degrees;
}

double QXCropModeViewController::radiansFromDegree(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

// Installs a copy of the description instead of editing it. With `degrees` the copy starts from
// m_angleBase and gets the new rotation; without, it is the current description with only the
// adjusting mark changed. Either way the change is announced twice over: by the settings, and by
// the parameter notification.
void QXCropModeViewController::installAngleCopy(std::optional<double> degrees, bool adjusting)
{
    QXCropModeSettings* crop = settings();
    if (!crop || !crop->cropDescription())
        return;
    const QXTCropDescription& current = *crop->cropDescription();
    // Every step of a drag starts from the same unshrunk frame, so shrinking does not add up. If
    // 10 degrees cut a 1000 by 500 frame to 800 by 400, going on to 5 degrees starts from 1000 by
    // 500 again. Once the user moves or reshapes the frame it no longer fits the base, and the
    // current description becomes the new one.
    if (degrees && (!m_angleBase || !isFittedFrom(current.cropRect(), m_angleBase->cropRect())))
        m_angleBase = QXTCropDescription(current.cropDescriptionDictionary());
    // A detached copy: the settings see a new description and announce it.
    QXTCropDescription copy(
        degrees ? m_angleBase->cropDescriptionDictionary() : current.cropDescriptionDictionary());
    if (degrees) {
        copy.setRotation(radiansFromDegree(*degrees));
        // What changed beside the frame since the base was taken stays.
        copy.setAspectRatio(current.aspectRatio());
        copy.setGuidesType(current.guidesType());
    }
    copy.setIsAdjustingRotation(adjusting);
    // `current` refers to the description held by the settings, so everything needed from it must
    // be read before this call replaces it.
    crop->setCropDescription(copy);
    postParamDidChange();
}

void QXCropModeViewController::updateAngleWithValue(double degrees)
{
    // A NaN would pass through the clamp unchanged and end up in the rotation.
    if (!std::isfinite(degrees))
        return;
    const double x = std::clamp(degrees, -kMaximumAngle, kMaximumAngle);
    // Shows the clamped angle, so 60 reads as 45.00°, the value that is installed.
    m_angleValueBtn->setText(angleTitle(x));
    installAngleCopy(x, true);
}

void QXCropModeViewController::endUpdatingAngle()
{
    // No angle is passed, so the rotation and frame stay as the last step left them. m_angleBase
    // is kept too, which lets a later drag back towards zero start from the larger frame again.
    installAngleCopy(std::nullopt, false);
}

// Halves the field's amount and adds it to the current rotation: 25 points of drag report 5 in
// total and turn the picture by 2.5 degrees. Each step reads the rotation afresh, so steps add up
// and stop at the 45 degree limit.
void QXCropModeViewController::fineTuneAngle(double amount)
{
    QXCropModeSettings* crop = settings();
    if (!crop || !crop->cropDescription())
        return;
    updateAngleWithValue(amount / 2 + degreesValueFromRadialValue(crop->cropDescription()->rotation()));
}

void QXCropModeViewController::btnAnglePressed(QWidget* sender)
{
    // The popover starts from the displayed angle, so from two decimals: a rotation of 12.3456
    // degrees opens at 12.35.
    const double initial = m_angleValueBtn->text().remove(QChar(0x00B0)).toDouble();
    // The callbacks go through a guarded pointer because the popover can outlast the bar: the
    // destructor only schedules its deletion. The last one clears the member when the popover is
    // done.
    QPointer<QXCropModeViewController> self(this);
    m_angleSliderPopoverController
        = KRCommon::createAndPresentSingleSliderPopover(sender, QXDefaultSliderValue, initial,
            whileAlive(self, [](auto* self, double value) { self->updateAngleWithValue(value); }),
            whileAlive(self, [](auto* self, double) { self->endUpdatingAngle(); }),
            whileAlive(self, [](auto* self) { self->m_angleSliderPopoverController.clear(); }));
    if (m_angleSliderPopoverController)
        m_angleSliderPopoverController->sliderView()->setNumberFormatter(angleFormatter());
}

// ---- size

bool QXCropModeViewController::validateValueForTextField(QXEditableTextField* field)
{
    // The formatter is reached through the validator that setMainModel() installs. Before that
    // there is none, and the text stays untouched.
    const auto validator = dynamic_cast<const QXFormatterValidator*>(field->validator());
    if (!validator)
        return false;
    QVariant value;
    const bool valid = validator->formatter().getObjectValue(&value, field->text(), nullptr);
    // The field always ends up showing a plain whole number, with 0 for text that gives no value,
    // so the caller can read it back without checking.
    field->setText(QString::number(value.isValid() ? value.toLongLong() : 0));
    return valid;
}

// Shared by both fields: normalises the text, limits the side to the canvas and edits the
// description in place. Only the named side changes; the other side and the top left corner stay
// where they are.
void QXCropModeViewController::sizeFieldChanged(QXEditableTextField* field, bool width)
{
    QXCropModeSettings* crop = settings();
    QXTCropDescription* description = crop ? crop->editableCropDescription() : nullptr;
    if (!description)
        return;
    validateValueForTextField(field);
    const qint64 value = field->text().toLongLong();
    QRectF rect = description->cropRect();
    if (double(value) != (width ? rect.width() : rect.height())) {
        const auto images = processor();
        // The canvas is the limit when there is a processor, otherwise the image size in the
        // description.
        const QSizeF canvas = images ? images->canvasSize() : description->imageSize();
        const double limit = std::trunc(width ? canvas.width() : canvas.height());
        // On a canvas 4000.7 wide the limit is 4000, so a typed 5000 becomes 4000; a negative
        // number becomes 0.
        const double side = std::max(0.0, std::min(double(value), limit));
        if (width)
            rect.setWidth(side);
        else
            rect.setHeight(side);
        description->setCropRect(rect);
    }
    // Posted even when the side did not change, with the key telling which field was edited.
    postParamDidChange({ { kParamKey, width ? QStringLiteral("width") : QStringLiteral("height") } });
}

void QXCropModeViewController::widthChanged()
{
    sizeFieldChanged(m_widthTextField, true);
}

void QXCropModeViewController::heightChanged()
{
    sizeFieldChanged(m_heightTextField, false);
}

// ---- guides, lock, reset

void QXCropModeViewController::toggleGuides(QXButton* sender)
{
    // Anything but the thirds button means the golden ratio, so the two act as a pair with exactly
    // one pushed. Clicking the pushed one again keeps it on; there is no state without guides
    // here.
    const quint64 type = sender == m_ruleOfThirdsButton ? QXTCropDescription::GuidesRuleOfThirds
                                                         : QXTCropDescription::GuidesGoldenRatio;
    if (QXCropModeSettings* crop = settings())
        if (QXTCropDescription* description = crop->editableCropDescription())
            description->setGuidesType(type);
    m_ruleOfThirdsButton->setPushed(type == QXTCropDescription::GuidesRuleOfThirds);
    m_goldenRationButton->setPushed(type != QXTCropDescription::GuidesRuleOfThirds);
    // In-place edits reach the overlay only through this notification.
    postParamDidChange();
}

void QXCropModeViewController::toggleLockButton()
{
    m_lockButton->setPushed(!m_lockButton->pushed());
    QXCropModeSettings* crop = settings();
    QXTCropDescription* description = crop ? crop->editableCropDescription() : nullptr;
    if (!description)
        return;
    // Locking takes the frame's present size as the ratio, so a 1200 by 800 frame is held at 3 to
    // 2. Unlocking returns to freeform.
    description->setAspectRatio(m_lockButton->pushed() ? description->cropRect().size() : QXAspectRatioFreeform);
    configureRatioButtonWithRatio(description->aspectRatio());
    postParamDidChange();
}

void QXCropModeViewController::btnResetPressed()
{
    QXCropModeSettings* crop = settings();
    const auto images = processor();
    if (!crop || !images)
        return;
    // The canvas size is read at this moment, so a picture turned since the tool opened is reset
    // to its present dimensions. The lock is released along with it.
    crop->resetCropDescriptionToOriginalImageSize(images->canvasSize());
    m_lockButton->setPushed(false);
    postParamDidChange();
}

// ---- ratios

const QStringList& QXCropModeViewController::customRatios()
{
    // Read from storage on first use only. Being optional, the member tells a list not yet read
    // from one read and found empty, which is not read again.
    if (!m_customRatios)
        m_customRatios = qxcropratios::readCustomRatios();
    return *m_customRatios;
}

// Entries beyond the maximum are cut from the end. As customRatioEntered() puts new ones in front,
// the oldest drop out first.
void QXCropModeViewController::setCustomRatios(const QStringList& ratios)
{
    // The list holds in memory even when the file cannot be written.
    m_customRatios = ratios.mid(0, qxcropratios::kMaximumCustomRatios);
    qxcropratios::writeCustomRatios(*m_customRatios);
}

// Builds the menu on first use and then returns the same one, so a change to the custom list shows
// only after updateCropRatioMenu(). The reference is valid until that rebuild.
QXASuperMenu& QXCropModeViewController::cropRatioMenu()
{
    if (m_cropRatioMenu)
        return *m_cropRatioMenu;
    m_cropRatioMenu = std::make_unique<QXASuperMenu>();
    m_cropRatioMenu->setSettings(QXSuperMenuSettingsApplicationStyle::applicationToolBarStyle());
    const auto add = [this](qint64 tag, const QString& title, QXSuperMenuItem::Action action) {
        auto item = std::make_shared<QXAppStyleMenuItem>(title, QPixmap(), std::move(action));
        item->setTag(tag);
        m_cropRatioMenu->addItem(item);
    };
    QPointer<QXCropModeViewController> self(this);
    const auto selected
        = whileAlive(self, [](auto* self, QXSuperMenuItem& item) { self->cropRatioMenuItemSelected(item); });
    // In the fixed table tag 0 stands for a separator. The entry for a custom ratio opens the
    // dialog; the others share one handler that tells them apart by tag.
    for (const qxcropratios::Entry& entry : qxcropratios::fixedEntries()) {
        if (entry.tag == 0)
            m_cropRatioMenu->addItem(QXSuperMenuItem::separatorItem());
        else if (entry.tag == qxcropratios::kEnterCustomTag)
            add(entry.tag, entry.menuTitle, whileAlive(self, [](auto* self, QXSuperMenuItem&) {
                self->enterCustomAspectRatioPressed();
            }));
        else
            add(entry.tag, entry.menuTitle, selected);
    }
    const QStringList& custom = customRatios();
    if (!custom.isEmpty())
        m_cropRatioMenu->addItem(QXSuperMenuItem::separatorItem());
    // The tag carries the position in the list, and a click looks it up again in customRatios().
    // Menu and list must therefore change together, or an item would apply another ratio than its
    // title says.
    for (int i = 0; i < custom.size(); ++i)
        add(qxcropratios::kFirstCustomTag + i, qxcropratios::customRatioTitle(QXLayerState::sizeFromString(custom.at(i))),
            selected);
    // Covers closing the menu without a choice, where nothing else would release the button that
    // btnRatioPressed() pushed.
    QPointer<QXButton> ratioButton(m_btnRatio);
    m_cropRatioMenu->setCloseCallback(
        whileAlive(ratioButton, [](auto* ratioButton) { ratioButton->setPushed(false); }));
    return *m_cropRatioMenu;
}

// An open menu is closed before its object is destroyed. Do not call this while still using an
// item or a reference from the old menu.
void QXCropModeViewController::updateCropRatioMenu()
{
    if (m_cropRatioMenu && m_cropRatioMenu->isShown())
        m_cropRatioMenu->close();
    m_cropRatioMenu.reset();
    cropRatioMenu();
}

// Sets the check marks from the description just before the menu is shown, as the ratio can change
// by other ways than the menu. Without a description the current ratio counts as freeform.
void QXCropModeViewController::validateMenuSelection()
{
    QXCropModeSettings* crop = settings();
    const QSizeF current = crop && crop->cropDescription() ? crop->cropDescription()->aspectRatio() : QXAspectRatioFreeform;
    for (const auto& item : cropRatioMenu().items()) {
        if (item->isSeparatorItem())
            continue;
        // The custom entry is an action and has no ratio of its own, so it is never checked.
        const bool on = item->tag() != qxcropratios::kEnterCustomTag
            && QXTCropDescription::cropRatio(current, qxcropratios::aspectRatioForButtonType(item->tag(), customRatios()), true);
        item->setState(on ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
    }
}

void QXCropModeViewController::btnRatioPressed(QWidget* sender)
{
    validateMenuSelection();
    m_btnRatio->setPushed(true);
    cropRatioMenu().show(sender);
}

void QXCropModeViewController::cropRatioMenuItemSelected(QXSuperMenuItem& item)
{
    // Choosing any ratio but the free one also pushes the lock button, which keeps it in step with
    // the ratio applied below.
    m_lockButton->setPushed(item.tag() != qxcropratios::kFreeTag);
    if (m_cropRatioMenu && m_cropRatioMenu->isShown())
        m_cropRatioMenu->close();
    applyAspectRatio(qxcropratios::aspectRatioForButtonType(item.tag(), customRatios()));
}

// Edits the description in place, which the settings do not announce, so the bar refreshes itself
// through update() before telling the others.
void QXCropModeViewController::applyAspectRatio(const QSizeF& ratio)
{
    QXCropModeSettings* crop = settings();
    if (QXTCropDescription* description = crop ? crop->editableCropDescription() : nullptr)
        description->setAspectRatio(ratio);
    m_btnRatio->setPushed(false);
    update();
    postParamDidChange();
}

// A ratio is stored only if the title lookup finds no name for it, that is, it is neither fixed
// nor already in the list, so repeated entries do not fill the list. The menu is rebuilt at once
// because the new first entry shifts the others' tags. Returning true lets the dialog close.
bool QXCropModeViewController::customRatioEntered(const QSizeF& ratio)
{
    if (qxcropratios::ratioButtonTitleForAspectRatio(ratio, customRatios()) == QStringLiteral("Custom")) {
        QStringList list = customRatios();
        list.prepend(QXLayerState::stringFromSize(ratio));
        setCustomRatios(list);
        updateCropRatioMenu();
    }
    m_lockButton->setPushed(false);
    applyAspectRatio(ratio);
    return true;
}

void QXCropModeViewController::enterCustomAspectRatioPressed()
{
    if (m_cropRatioMenu && m_cropRatioMenu->isShown())
        m_cropRatioMenu->close();
    QPointer<QXCropModeViewController> self(this);
    // The dialog can outlive the bar. The callback then returns false and applies nothing.
    auto* window = new QXCropCustomRatioWindow(this->window(), [self](const QSizeF& ratio) {
        return self && self->customRatioEntered(ratio);
    });
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_cropRatioWindow = window;
    // Modal for the whole application; open() keeps the event loop the application's own.
    window->setWindowModality(Qt::ApplicationModal);
    window->open();
}

// ---- leaving

void QXCropModeViewController::applyButtonClick()
{
    // Disabled before the app state is told, so a second click cannot ask again while the change
    // is under way. The crop itself is not applied here but in closeWithApply(), once the change
    // check arrives.
    m_applyButton->setEnabled(false);
    if (const auto state = appState())
        state->onSubbarApplyOrCancel(true);
}

void QXCropModeViewController::cancelButtonClick()
{
    // Same guard as for Apply; false asks the app state to leave without applying.
    m_cancelButton->setEnabled(false);
    if (const auto state = appState())
        state->onSubbarApplyOrCancel(false);
}

// Answers the app state's question whether the mode may be left. A missing apply flag counts as
// apply.
void QXCropModeViewController::appTransitChangeCheck(const QVariantMap& userInfo)
{
    const auto state = appState();
    if (!state)
        return;
    // One visit has one change check: the bar stops listening before it acts.
    remNotificationObserversForMainModel();
    // The hold is taken before any work, because applying can finish later than this call. Each
    // path through closeWithApply() then has to lead to exactly one release.
    state->transitRetain(holdTag(__func__, __LINE__));
    closeWithApply(userInfo.value(QXAppStateService::kQXApplyMode, true).toBool());
}

// Ends the visit in one of three ways: hand a new crop to the processor, release at once because
// the processor already has it, or restore the snapshot. The caller must have taken a transit
// hold, as this function only gives it back.
void QXCropModeViewController::closeWithApply(bool apply)
{
    const auto state = appState();
    QXCropModeSettings* crop = settings();
    const auto images = processor();
    if (!state || !crop)
        return;
    // Applying an untouched crop takes the cancel path below, so it neither renders anything nor
    // counts as an applied crop. The same happens when there is no processor.
    if (apply && crop->cropDescriptionHasChanges() && images) {
        fireEvent(QXEditImageScreenAction::cropToolApply());
        if (images->cropDescription() != crop->cropDescription()) {
            // The canvas gives the hold back once the cropped picture is in place.
            images->setCropDescription(crop->cropDescription());
            return;
        }
        // The processor has this crop already and announces nothing: nobody else would release.
        state->transitRelease(holdTag(__func__, __LINE__));
        return;
    }
    // Nothing to apply: the snapshot comes back and the hold goes at once.
    fireEvent(QXEditImageScreenAction::cropToolCanceled());
    // Restored before the release, so the settings already hold the old crop when the transit goes
    // on.
    crop->setCropDescription(crop->initialCropDescription());
    state->transitRelease(holdTag(__func__, __LINE__));
}
