/*
 * Builds the bar of controls for a document's current mode and shows it in a strip inside the
 * document window. setMainModel subscribes to the app state and its settings; the end of a mode
 * transit discards the cached bar, and refreshStrip turns the new list of identifiers into
 * widgets. Controls act through the reaction handler, direct app-state calls or posted
 * notifications. The validate methods carry state back to the controls, and they skip controls
 * that the current mode has not created.
 */
#include "Classes/Application/MainView/TouchBar/QXTouchBarController.h"

#include "Classes/Application/MainView/TouchBar/Panels/QXFilterTouchBarPanels.h"
#include "Classes/Application/MainView/TouchBar/Panels/QXMaskTouchBarControllers.h"
#include "Classes/Application/MainView/TouchBar/QXTouchBarStrip.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Commands/QXUserInterfaceService.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

namespace {

const QString kDenoisePresetsResource = QStringLiteral("BundleDenoisePresetInfo.plist");
const QString kDenoisePresetNameKey = QStringLiteral("Name");

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

// Tells whether the picture goes back to one of the two Photoshop hosts, where hand mode leaves
// out its Crop button.
bool isPhotoshopHost()
{
    const auto& manager = QXSPluginModeManager::sharedManager();
    return manager.isPluginMode()
        && (manager.pluginOwner() == QXSPluginModeManager::Photoshop || manager.pluginOwner() == QXSPluginModeManager::PhotoshopElements);
}

// Twice the radius on the slider, half the slider on the radius; both rounded away from zero.
int sliderValueForRadius(double radius)
{
    // A radius of 12.3 gives 24.6 and so slider position 25.
    return int(std::lround(radius * 2));
}

double radiusForSliderValue(int value)
{
    // Odd positions don't survive a round trip: position 25 gives 12.5, which rounds to radius 13,
    // and 13 maps back to position 26.
    return double(std::lround(value * 0.5));
}

} // namespace

QXTouchBarController::QXTouchBarController() = default;

QXTouchBarController::~QXTouchBarController()
{
    // Observers go first, so no notification reaches the controller while it is being torn down.
    m_observers.clear();
    // The strip is a child of the window's container and may already have been deleted with it, in
    // which case the pointer is null.
    if (m_strip)
        delete m_strip.data();
}

std::shared_ptr<QXAppStateService> QXTouchBarController::appState() const
{
    return m_appState.lock();
}

void QXTouchBarController::post(const QString& name, const QVariantMap& info) const
{
    // The app state is the sender, so that listeners can tell one document's notifications from
    // another's.
    QXNotificationCenter::defaultCenter().post(name, appState().get(), info);
}

void QXTouchBarController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // The old document's observers and cached bar are dropped before the new model is stored, so
    // nothing from the previous document can act on the new one.
    m_observers.clear();
    m_touchBar.reset();
    m_model = mainModel;
    const auto state = mainModel ? mainModel->appState() : nullptr;
    // Model and app state are held weakly here; the controller does not keep a closed document
    // alive, and each use has to lock the pointer and check it.
    m_appState = state;
    if (!state)
        return;
    QPointer<QXTouchBarController> self(this);
    const auto observe = [&](const QString& name, const void* sender,
                             std::function<void(QXTouchBarController&, const QXNotification&)> handler) {
        // Each handler is wrapped so that it runs only while the controller exists, and it gets
        // the controller as an argument instead of capturing this.
        m_observers.emplace_back(name, sender,
            whileAlive(self,
                [handler](auto* self, const QXNotification& notification) { handler(*self, notification); }));
    };
    const void* appStateObject = state.get();
    // A finished transit may have changed the mode, so the whole bar is rebuilt. The observers
    // below refresh single controls and leave the bar in place.
    observe(QXAppStateService::kQXTransitEndNotification, appStateObject, [](auto& c, auto&) { c.invalidateTouchBar(); });
    for (const QString& name : { QXAppStateService::kQXTopbarQuickCompareNotification, QXAppStateService::kQXTopbarCompareNotification })
        observe(name, appStateObject, [](auto& c, auto&) { c.validateCompareButtons(); });
    for (const QString& name : { QXAppStateService::kQXTopbarPresetsVisibleChangeStateNotification,
             QXAppStateService::kQXTopbarAdjustersVisibleChangeStateNotification })
        observe(name, appStateObject, [](auto& c, auto&) { c.validatePanelsSegmentedControl(); });
    observe(QXAppStateService::kQXFilterCatalogDidChangeVisibility, appStateObject, [](auto& c, auto&) { c.validateAddFilterButton(); });
    // The settings objects send their own notifications, so they are named as the sender in place
    // of the app state.
    observe(QXCloneAndStampSettings::QXCloneAndStampBrushRadiusDidChange, &state->cloneAndStampSettings(),
        [](auto& c, auto&) { c.validateCloneSlider(); });
    observe(QXBaseSettings::QXCursorDidChangeNotification, &state->eraseSettings(), [](auto& c, auto&) { c.validateEraseSlider(); });
    observe(QXEraseSettings::kQXEraseSettingsModeDidChangeNotification, &state->eraseSettings(),
        [](auto& c, auto&) { c.validateEraseModeButtons(); });
    // The index travels in the notification's info; a missing key reads as 0, the first preset.
    observe(kQXDenoisePresetChangedNotification, appStateObject,
        [](auto& c, const QXNotification& n) { c.validateDenoiseScrubber(n.userInfo.value(kIndexKey).toInt()); });
    // Visibility is a user default shared by the application, not a property of one document, so
    // no sender is given.
    observe(kQXTouchBarStripVisibilityDidChangeNotification, nullptr, [](auto& c, auto&) { c.refreshStrip(); });
    refreshStrip();
}

void QXTouchBarController::invalidateTouchBar()
{
    // The cached bar must go before the refresh, because refreshStrip asks touchBar() for the
    // items and would otherwise show those of the former mode.
    m_touchBar.reset();
    refreshStrip();
}

// ---------------------------------------------------------------- bars

QStringList QXTouchBarController::defaultItemIdentifiersForMode(quint64 mode)
{
    // The order of the identifiers is the order of the controls. Mode 5, for example, gives a
    // label, the erase slider, a small gap and the erase group.
    QStringList identifiers;
    switch (mode) {
    case 1: identifiers = { kBrushGroup }; break;
    case 2: identifiers = { kHandGroup }; break;
    case 3: identifiers = { kSliderLabel, kCloneSlider, kFixedSpaceSmall, kCloneGroup }; break;
    case 4: identifiers = { kTransformGroup }; break;
    case 5: identifiers = { kSliderLabel, kEraseSlider, kFixedSpaceSmall, kEraseGroup }; break;
    case 6: identifiers = { kDenoiseScrubber, kFixedSpaceSmall, kDenoiseApply }; break;
    case 7: identifiers = { kCropGroup }; break;
    case 9: identifiers = { kGradientGroup }; break;
    case 10: identifiers = { kRadialGroup }; break;
    case 1002: identifiers = { kBiColor }; break;
    case 1003: identifiers = { kDodgeBurn }; break;
    case 1005: identifiers = { kAdjGradient }; break;
    case 1007: identifiers = { kFilterLensCorrection }; break;
    case 1008: identifiers = { kFilterTransform }; break;
    default: break;
    }
    // A mode without a case, such as 8, gets only this proxy. refreshStrip makes no widget for it,
    // so the row is then empty.
    identifiers << kOtherItemsProxy;
    return identifiers;
}

std::shared_ptr<QXTouchBar> QXTouchBarController::makeTouchBar() const
{
    const auto state = appState();
    auto bar = std::make_shared<QXTouchBar>();
    bar->defaultItemIdentifiers = defaultItemIdentifiersForMode(state ? state->currentMode() : QXModeUnknown);
    return bar;
}

std::shared_ptr<QXTouchBar> QXTouchBarController::touchBar()
{
    // Built on first use and kept until invalidateTouchBar or setMainModel resets it.
    if (!m_touchBar)
        m_touchBar = makeTouchBar();
    return m_touchBar;
}

// Makes a new widget on each call and returns it without a parent, so the caller has to place it.
// Members such as m_cloneSlider then refer to the newest widget, which is the one the validate
// methods update.
QWidget* QXTouchBarController::makeItemForIdentifier(const QString& identifier)
{
    if (identifier == kSliderLabel)
        return new QLabel(localized(QStringLiteral("Size:")));
    if (identifier == kHandGroup)
        return handModeView();
    if (identifier == kCropGroup)
        return cropOrTransformModeView(QXUIIdCropApply);
    if (identifier == kTransformGroup)
        return cropOrTransformModeView(QXUIIdTransformApply);
    if (identifier == kCloneSlider) {
        const auto state = appState();
        // The fallback triple is minimum, maximum and default, used when the app state has gone.
        const auto values = state ? state->cloneAndStampSettings().sizeValues() : QXBaseSettings::ValueTriple { 5, 200, 50 };
        m_cloneSlider = sliderItem(values.minimum, values.maximum, values.defaultValue);
        // Connected after sliderItem has set the range and start value, so building the slider
        // does not change the stored radius. The validation that follows then replaces the start
        // value with the real radius.
        connect(m_cloneSlider, &QSlider::valueChanged, this, [this](int value) { cloneSliderDidChangeValue(value); });
        validateCloneSlider();
        return m_cloneSlider;
    }
    if (identifier == kCloneGroup)
        return cloneGroupView();
    if (identifier == kEraseSlider) {
        // The table is read as minimum, maximum and start value, in that order.
        const int* values = QXEraseSettings::kQXEraseBrushSizeValues;
        m_eraseSlider = sliderItem(values[0], values[1], values[2]);
        connect(m_eraseSlider, &QSlider::valueChanged, this, [this](int value) { eraseSliderDidChangeValue(value); });
        validateEraseSlider();
        return m_eraseSlider;
    }
    if (identifier == kEraseGroup)
        return eraseGroupView();
    if (identifier == kDenoiseScrubber)
        return makeDenoiseScrubber();
    if (identifier == kDenoiseApply)
        return applyButton();
    if (identifier == kModesSegmentedControl)
        return modesSegmentedControl();
    // Everything not handled above is tried as a mask or filter panel; an identifier unknown there
    // too gives null.
    return modePanel(identifier);
}

QList<QXTouchBarController::ModeSegment> QXTouchBarController::modeSegmentsForHost(const QXSPluginModeManager& host)
{
    // The host is a parameter, so the list depends on the argument alone and not on the shared
    // manager.
    const bool photoshopHost = host.isPluginMode()
        && (host.pluginOwner() == QXSPluginModeManager::Photoshop || host.pluginOwner() == QXSPluginModeManager::PhotoshopElements);
    // The Photoshop hosts take back a picture of the size they handed over: no crop.
    if (photoshopHost)
        return { { QStringLiteral("transform_icon"), QXModeTransform, 59 }, { QStringLiteral("clone_icon"), QXModeClone, 63 },
            { QStringLiteral("erase_icon"), QXModeErase, 63 }, { QStringLiteral("denoise_icon"), QXModeDenoise, 60 } };
    // In both lists the first segment is 59 wide, the last 60 and those between 63. That is why
    // denoise is 60 where it ends the row and 63 where crop follows it.
    return { { QStringLiteral("transform_icon"), QXModeTransform, 59 }, { QStringLiteral("clone_icon"), QXModeClone, 63 },
        { QStringLiteral("erase_icon"), QXModeErase, 63 }, { QStringLiteral("denoise_icon"), QXModeDenoise, 63 },
        { QStringLiteral("crop_icon"), QXModeCrop, 60 } };
}

QWidget* QXTouchBarController::modesSegmentedControl()
{
    auto* control = new QWidget;
    auto* row = new QHBoxLayout(control);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const ModeSegment& segment : modeSegmentsForHost(QXSPluginModeManager::sharedManager())) {
        // The title is derived from the image name: clone_icon loses its last five characters and
        // becomes Clone, which is then localised. A name without that ending would lose real
        // letters.
        QString title = segment.image;
        title.chop(QStringLiteral("_icon").size());
        title[0] = title[0].toUpper();
        auto* button = new QXTouchBarButton(localized(title), QXTouchBarButton::MomentaryPushIn, segment.width, control);
        button->setProperty("mode", segment.mode);
        // The mode is copied into the lambda because the segment belongs to a temporary list that
        // is gone after the loop.
        connect(button, &QAbstractButton::clicked, this, [this, mode = segment.mode] { changeModePressed(mode); });
        row->addWidget(button);
    }
    return control;
}

void QXTouchBarController::changeModePressed(quint64 mode)
{
    // Starts the transit and leaves the bar alone; the bar is rebuilt when the transit-end
    // notification arrives.
    if (const auto state = appState())
        state->transitStartWithRelease(mode);
}

// Creates a button, stores it in the given member and, for a real mark, sends its clicks to the
// reaction handler. With QXUIIdNotFound it gets neither identifier nor click handler, and the
// caller connects its own.
QXTouchBarButton* QXTouchBarController::iconButtonWithIdentifier(
    QPointer<QXTouchBarButton>& slot, const QString& title, qint64 mark, QXTouchBarButton::Type type)
{
    slot = new QXTouchBarButton(title, type, 64);
    if (mark != QXUIIdNotFound) {
        slot->setIdentifier(QXUserInterfaceService::sharedInstance().identifierForMark(mark));
        // The lambda captures this local copy, since the slot is a reference to a member that a
        // later rebuild points at another button.
        QXTouchBarButton* button = slot;
        connect(button, &QAbstractButton::clicked, this, [this, button] { handleTouchBarButtonClicked(button); });
    }
    return slot;
}

QWidget* QXTouchBarController::handModeView()
{
    auto* view = new QWidget;
    auto* row = new QHBoxLayout(view);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // Quick compare acts on touch down and again on touch up: on while held.
    iconButtonWithIdentifier(m_quickPreviewButton, QStringLiteral("Before"), QXUIIdNotFound);
    // Set by hand because the button was made without a mark: a click connection would add a third
    // call to those for press and release.
    m_quickPreviewButton->setIdentifier(QXUserInterfaceService::sharedInstance().identifierForMark(QXUIIdQuickCompare));
    QXTouchBarButton* quick = m_quickPreviewButton;
    connect(quick, &QAbstractButton::pressed, this, [this, quick] { handleTouchBarButtonClicked(quick); });
    connect(quick, &QAbstractButton::released, this, [this, quick] { handleTouchBarButtonClicked(quick); });
    iconButtonWithIdentifier(m_compareButton, QStringLiteral("Compare"), QXUIIdToggleCompare, QXTouchBarButton::PushOnPushOff);
    iconButtonWithIdentifier(m_presetsButton, QStringLiteral("Presets"), QXUIIdNotFound, QXTouchBarButton::PushOnPushOff);
    // This handler runs after the button's own flip, so presetsButtonPressed reads the state the
    // user has just chosen.
    connect(m_presetsButton, &QAbstractButton::clicked, this, [this] { presetsButtonPressed(); });
    iconButtonWithIdentifier(m_adjustersButton, QStringLiteral("Adjust"), QXUIIdNotFound, QXTouchBarButton::PushOnPushOff);
    connect(m_adjustersButton, &QAbstractButton::clicked, this, [this] { adjustersButtonPressed(); });
    const bool withCrop = !isPhotoshopHost();
    // In a Photoshop host m_cropButton is not created on this pass, so the layout step below must
    // test the same flag.
    if (withCrop)
        iconButtonWithIdentifier(m_cropButton, QStringLiteral("Crop"), QXUIIdCrop);
    iconButtonWithIdentifier(m_transButton, QStringLiteral("Transform"), QXUIIdSelectTransform);
    iconButtonWithIdentifier(m_cloneButton, QStringLiteral("Clone"), QXUIIdSelectClone);
    iconButtonWithIdentifier(m_eraseButton, QStringLiteral("Erase"), QXUIIdSelectErase);
    m_addFilterButton = new QXTouchBarButton(QStringLiteral("Filter"), QXTouchBarButton::PushOnPushOff, 115);
    connect(m_addFilterButton, &QAbstractButton::clicked, this, [this] { addFilterPressed(); });

    // |[quick]-2-[compare]-16-[presets]-2-[adjusters](-16-[crop])-2-[trans]-2-[clone]-2-[erase]-16-[addFilter]|
    const auto add = [row](QWidget* widget, int spaceBefore) {
        // The row already puts 2 between neighbours, so a gap of 16 needs just 14 more, and a gap
        // of 2 or less needs nothing.
        if (spaceBefore > 2)
            row->addSpacing(spaceBefore - 2);
        row->addWidget(widget);
    };
    add(m_quickPreviewButton, 0);
    add(m_compareButton, 2);
    add(m_presetsButton, 16);
    add(m_adjustersButton, 2);
    if (withCrop)
        add(m_cropButton, 16);
    add(m_transButton, 2);
    add(m_cloneButton, 2);
    add(m_eraseButton, 2);
    add(m_addFilterButton, 16);
    // New buttons start off, so they are matched to the app state at once instead of waiting for
    // the next notification.
    validatePanelsSegmentedControl();
    validateCompareButtons();
    validateAddFilterButton();
    return view;
}

QXTouchBarButton* QXTouchBarController::doneButton(qint64 mark)
{
    // A width of 0 sets no minimum, which leaves the size to the localised title unless the caller
    // fixes it.
    auto* button = new QXTouchBarButton(QStringLiteral("Done"), QXTouchBarButton::MomentaryPushIn, 0);
    button->setIdentifier(QXUserInterfaceService::sharedInstance().identifierForMark(mark));
    button->setBezelColor(QXTouchBarButton::kActionBlueColor);
    connect(button, &QAbstractButton::clicked, this, [this, button] { handleTouchBarButtonClicked(button); });
    return button;
}

QXTouchBarButton* QXTouchBarController::applyButton()
{
    auto* button = new QXTouchBarButton(QStringLiteral("Apply"), QXTouchBarButton::MomentaryPushIn, 0);
    button->setBezelColor(QXTouchBarButton::kActionBlueColor);
    // Denoise is applied by a notification, not a UI mark, so this button has no identifier and
    // does not go through handleTouchBarButtonClicked.
    connect(button, &QAbstractButton::clicked, this, [this] { denoiseApplyButtonPressed(); });
    return button;
}

QWidget* QXTouchBarController::cropOrTransformModeView(qint64 doneMark)
{
    auto* view = new QWidget;
    auto* row = new QHBoxLayout(view);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(32);
    auto* reset = new QXTouchBarButton(QStringLiteral("Reset"), QXTouchBarButton::MomentaryPushIn, 0);
    // The two modes reset by different routes: crop sends the reset mark to the reaction handler,
    // transform posts a notification.
    if (doneMark == QXUIIdCropApply)
        connect(reset, &QAbstractButton::clicked, this, [this] { cropResetButtonPressed(); });
    else
        connect(reset, &QAbstractButton::clicked, this, [this] { transformResetButtonPressed(); });
    QXTouchBarButton* done = doneButton(doneMark);
    // Both as wide as the wider one plus 53, 32 apart, at the right edge.
    const int width = std::max(reset->sizeHint().width(), done->sizeHint().width()) + 53;
    reset->setFixedWidth(width);
    done->setFixedWidth(width);
    row->addStretch(1);
    row->addWidget(reset);
    row->addWidget(done);
    return view;
}

QWidget* QXTouchBarController::cloneGroupView()
{
    auto* view = new QWidget;
    auto* row = new QHBoxLayout(view);
    row->setContentsMargins(0, 0, 0, 0);
    QXTouchBarButton* done = doneButton(QXUIIdCloneApply);
    // The minimum keeps the button a steady size, and a title that needs more room still gets it.
    done->setFixedWidth(std::max(kDoneGroupMinimumWidth, done->sizeHint().width()));
    row->addStretch(1);
    row->addWidget(done);
    return view;
}

QWidget* QXTouchBarController::eraseGroupView()
{
    auto* view = new QWidget;
    auto* row = new QHBoxLayout(view);
    row->setContentsMargins(0, 0, 0, 0);
    auto* segment = new QWidget(view);
    auto* segmentRow = new QHBoxLayout(segment);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    m_eraseModeDrawButton = new QXTouchBarButton(QStringLiteral("Brush"), QXTouchBarButton::MomentaryPushIn, 64);
    m_eraseModeEraseButton = new QXTouchBarButton(QStringLiteral("Erase"), QXTouchBarButton::MomentaryPushIn, 64);
    connect(m_eraseModeDrawButton, &QAbstractButton::clicked, this, [this] { eraseModeDrawPressed(); });
    connect(m_eraseModeEraseButton, &QAbstractButton::clicked, this, [this] { eraseModeErasePressed(); });
    auto* separator = new QWidget(segment);
    separator->setFixedWidth(10);
    // Qt paints a plain widget's palette background only when this is on; without it the separator
    // colour would not show.
    separator->setAutoFillBackground(true);
    QPalette colours = separator->palette();
    colours.setColor(QPalette::Window, kSeparatorColor);
    separator->setPalette(colours);
    segmentRow->addWidget(m_eraseModeDrawButton);
    // The separator's 10 and the -5 on each side add up to 0, so it takes no width of its own in
    // the segment.
    segmentRow->addSpacing(-5);
    segmentRow->addWidget(separator);
    segmentRow->addSpacing(-5);
    segmentRow->addWidget(m_eraseModeEraseButton);
    row->addWidget(segment);
    row->addStretch(1);
    QXTouchBarButton* done = doneButton(QXUIIdEraseApply);
    done->setFixedWidth(std::max(kDoneGroupMinimumWidth, done->sizeHint().width()));
    row->addWidget(done);
    // Lights the button of the current draw mode, as both have just been created unlit.
    validateEraseModeButtons();
    return view;
}

QSlider* QXTouchBarController::sliderItem(int minimum, int maximum, int value)
{
    auto* slider = new QSlider(Qt::Horizontal);
    // The range comes before the value, because a new slider runs from 0 to 99 and would cut a
    // start value of 150 down to 99.
    slider->setRange(minimum, maximum);
    slider->setValue(value);
    slider->setFixedWidth(260);
    // Without focus the slider can't take keyboard input away from the document.
    slider->setFocusPolicy(Qt::NoFocus);
    slider->setStyleSheet(QStringLiteral("QSlider::sub-page:horizontal { background: %1; }")
                              .arg(QXTouchBarButton::kAccentColor.name()));
    return slider;
}

// Picks the model and controller for an identifier, connects them to the document and fills the
// panel once. The panel is returned without a parent, like the other items.
QWidget* QXTouchBarController::modePanel(const QString& identifier)
{
    const auto document = m_model.lock();
    const auto state = appState();
    std::shared_ptr<QXZevAbstractViewModel> model;
    QXZevAbstractViewController* controller = nullptr;
    // The model comes in with its concrete type because setBrushSettings is not part of the base
    // model. The app state is passed as the owner, so the model can tell when its settings have
    // gone.
    const auto mask = [&](auto made, QXZevAbstractViewController* view) {
        if (state)
            made->setBrushSettings(state, &state->brushSettings());
        model = made;
        controller = view;
    };
    if (identifier == kBrushGroup)
        mask(std::make_shared<QXBrushTouchBarModel>(), new QXBrushTouchBarController);
    else if (identifier == kGradientGroup)
        mask(std::make_shared<QXGradientTouchBarModel>(), new QXGradientTouchBarController);
    else if (identifier == kRadialGroup)
        mask(std::make_shared<QXRadialTouchBarModel>(), new QXRadialTouchBarController);
    else if (identifier == kBiColor)
        model = std::make_shared<QXBiColorTouchBarModel>(), controller = new QXBiColorTouchBarController;
    else if (identifier == kDodgeBurn)
        model = std::make_shared<QXDodgeBurnTouchBarModel>(), controller = new QXDodgeBurnTouchBarController;
    else if (identifier == kAdjGradient)
        model = std::make_shared<QXTopBottomTouchBarModel>(), controller = new QXTopBottomTouchBarController;
    else if (identifier == kFilterLensCorrection)
        model = std::make_shared<QXFilterLensCorrectionTouchBarModel>(), controller = new QXFilterLensCorrectionTouchBarController;
    else if (identifier == kFilterTransform)
        model = std::make_shared<QXFilterTransformTouchBarModel>(), controller = new QXFilterTransformTouchBarController;
    // Leaves before model is used, since it is null as well for an unknown identifier.
    if (!controller)
        return nullptr;
    // The handler is set before the panel is attached and loaded; without a document it is null.
    model->reaction = document ? document->reaction() : nullptr;
    controller->setViewModel(model);
    controller->loadViewIfNeeded();
    // The brush settings were attached before the model had a panel, so this call is what brings
    // their present values into the controls.
    model->notifyAboutChanges();
    return controller;
}

// ---------------------------------------------------------------- denoise scrubber

QStringList QXTouchBarController::denoisePresetNames()
{
    // A missing or unreadable resource gives an empty list, and the scrubber then has no items. An
    // entry without a name still adds a string, so list positions keep matching the presets' order
    // in the file.
    const QString path = QXBundle::appBundle().pathForResource(kDenoisePresetsResource);
    const auto presets = path.isEmpty() ? std::nullopt : QXPropertyList::readFile(path);
    QStringList names;
    if (presets)
        for (const QVariant& preset : presets->toList())
            names << localized(preset.toMap().value(kDenoisePresetNameKey).toString());
    return names;
}

QWidget* QXTouchBarController::makeDenoiseScrubber()
{
    auto* scrubber = new QWidget;
    scrubber->setAutoFillBackground(true);
    QPalette colours = scrubber->palette();
    colours.setColor(QPalette::Window, kScrubberBackgroundColor);
    scrubber->setPalette(colours);
    auto* row = new QHBoxLayout(scrubber);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const QStringList names = denoisePresetNames();
    for (int i = 0; i < names.size(); ++i) {
        auto* item = new QXTouchBarButton(names[i], QXTouchBarButton::MomentaryPushIn, 0, scrubber);
        item->setFixedSize(kScrubberItemWidth, kScrubberHeight);
        // The shared object name is how validateDenoiseScrubber finds the items again.
        item->setObjectName(kDenoiseScrubberCell);
        connect(item, &QAbstractButton::clicked, this, [this, i] { scrubberDidSelectItemAtIndex(i); });
        row->addWidget(item);
    }
    scrubber->setFixedHeight(kScrubberHeight);
    // The scrubber is no wider than its items: with few presets the item total is the limit, with
    // many it is kScrubberWidth.
    scrubber->setMaximumWidth(std::min(kScrubberWidth, kScrubberItemWidth * int(names.size())));
    m_denoiseScrubber = scrubber;
    // Each rebuild starts with the first preset lit, whatever was selected before.
    m_selectedDenoiseIndex = 0;
    validateDenoiseScrubber(m_selectedDenoiseIndex);
    return scrubber;
}

void QXTouchBarController::scrubberDidSelectItemAtIndex(int index)
{
    // Only announces the choice. The highlight moves when the preset-changed notification comes
    // back with an index, so the scrubber shows the preset in force and not merely the one
    // clicked.
    post(kQXTouchBarDenoisePresetSelectedNotification, { { kIndexKey, index } });
}

// ---------------------------------------------------------------- actions

void QXTouchBarController::handleTouchBarButtonClicked(QXAbstractButton* sender)
{
    // The click is dropped if the document, the sender or the reaction handler is missing. The
    // identifier alone selects the command.
    const auto document = m_model.lock();
    if (const auto reaction = document && sender ? document->reaction() : nullptr)
        reaction->reactionIdentifier(sender->identifier());
}

void QXTouchBarController::presetsButtonPressed()
{
    // The flag is the button's state after the click: 1 asks for the panel to be shown, 0 for it
    // to be hidden.
    post(kQXTouchBarShowPresetsNotification, { { kFlagKey, m_presetsButton && m_presetsButton->isOn() ? 1 : 0 } });
}

void QXTouchBarController::adjustersButtonPressed()
{
    post(kQXTouchBarShowAdjustersNotification, { { kFlagKey, m_adjustersButton && m_adjustersButton->isOn() ? 1 : 0 } });
}

void QXTouchBarController::addFilterPressed()
{
    // Unlike the two panel buttons, this one calls the app state directly; the catalog's
    // notification then brings validateAddFilterButton into play.
    if (const auto state = appState())
        state->setFilterCatalogVisible(m_addFilterButton && m_addFilterButton->isOn());
}

void QXTouchBarController::cloneSliderDidChangeValue(int value)
{
    // The slider works in doubled units, so its value must be converted before it is stored;
    // position 80 stores a radius of 40.
    if (const auto state = appState())
        state->cloneAndStampSettings().setBrushRadius(radiusForSliderValue(value));
}

void QXTouchBarController::eraseSliderDidChangeValue(int value)
{
    if (const auto state = appState())
        state->eraseSettings().setBrushRadius(radiusForSliderValue(value));
}

void QXTouchBarController::eraseModeDrawPressed()
{
    if (const auto state = appState())
        state->eraseSettings().setDrawMode(QXEraseSettings::DrawBrush);
}

void QXTouchBarController::eraseModeErasePressed()
{
    if (const auto state = appState())
        state->eraseSettings().setDrawMode(QXEraseSettings::DrawErase);
}

void QXTouchBarController::cropResetButtonPressed()
{
    const auto document = m_model.lock();
    // The mark is sent directly because the Reset button is created without an identifier.
    if (const auto reaction = document ? document->reaction() : nullptr)
        reaction->reactionMark(QXUIIdResetReaction);
}

void QXTouchBarController::transformResetButtonPressed()
{
    post(kQXTouchBarTransformResetNotification);
}

void QXTouchBarController::denoiseApplyButtonPressed()
{
    post(kQXTouchBarDenoiseApplyNotification);
}

// ---------------------------------------------------------------- validation

void QXTouchBarController::validateCompareButtons()
{
    const auto state = appState();
    // Lighting comes from the app state and overrides the flip a push-on push-off button made on
    // its click. Without an app state the buttons go off.
    if (m_quickPreviewButton)
        m_quickPreviewButton->setLit(state && state->quickCompareEnabled());
    if (m_compareButton)
        m_compareButton->setLit(state && state->compareEnabled());
}

void QXTouchBarController::validatePanelsSegmentedControl()
{
    const auto state = appState();
    // These buttons exist only after hand mode has been built, hence the test of each pointer.
    if (m_presetsButton)
        m_presetsButton->setLit(state && state->isPresetsVisible());
    if (m_adjustersButton)
        m_adjustersButton->setLit(state && state->isAdjustersVisible());
}

void QXTouchBarController::validateAddFilterButton()
{
    const auto state = appState();
    if (m_addFilterButton)
        m_addFilterButton->setLit(state && state->isFilterCatalogVisible());
}

void QXTouchBarController::validateCloneSlider()
{
    const auto state = appState();
    if (!m_cloneSlider || !state)
        return;
    // Without the block, showing a radius would change it: 12.3 puts the slider at 25, whose
    // handler would store 13.
    const QSignalBlocker quiet(m_cloneSlider);
    m_cloneSlider->setValue(sliderValueForRadius(state->cloneAndStampSettings().brushRadius()));
}

void QXTouchBarController::validateEraseSlider()
{
    const auto state = appState();
    if (!m_eraseSlider || !state)
        return;
    // Blocked for the same reason as the clone slider, so that rounding to a slider position does
    // not reach the erase settings.
    const QSignalBlocker quiet(m_eraseSlider);
    m_eraseSlider->setValue(sliderValueForRadius(state->eraseSettings().brushRadius()));
}

void QXTouchBarController::validateEraseModeButtons()
{
    const auto state = appState();
    // With no app state the mode is DrawNone, which lights neither button.
    const int mode = state ? state->eraseSettings().drawMode() : QXEraseSettings::DrawNone;
    if (m_eraseModeDrawButton)
        m_eraseModeDrawButton->setLit(mode == QXEraseSettings::DrawBrush);
    if (m_eraseModeEraseButton)
        m_eraseModeEraseButton->setLit(mode == QXEraseSettings::DrawErase);
}

void QXTouchBarController::validateDenoiseScrubber(int index)
{
    // The index is stored even when no scrubber exists.
    m_selectedDenoiseIndex = index;
    if (!m_denoiseScrubber)
        return;
    // Children are found in the order they were created, so position i here is preset i. An index
    // outside the list turns every item off.
    const auto items = m_denoiseScrubber->findChildren<QXTouchBarButton*>(kDenoiseScrubberCell);
    for (int i = 0; i < items.size(); ++i)
        if (items[i])
            items[i]->setLit(i == index);
}

// ---------------------------------------------------------------- strip

bool QXTouchBarController::isStripVisible()
{
    return QXUserDefaults::standard().boolForKey(kQXTouchBarStripVisibleKey);
}

// Brings the strip in line with the current mode, the window and the user's setting. It runs on
// every rebuild and visibility change, so it must cope with a window that is not there yet, a
// strip that already exists and a strip that has to go.
void QXTouchBarController::refreshStrip()
{
    const auto state = appState();
    auto* window = state ? qobject_cast<QWidget*>(state->currentWindow.data()) : nullptr;
    QWidget* container = window ? window->findChild<QWidget*>(kStripContainerName) : nullptr;
    // No container or a hidden strip means the strip and the controls in it are deleted, not just
    // hidden; showing it again builds them from the app state.
    if (!container || !isStripVisible()) {
        if (m_strip)
            delete m_strip.data();
        if (container)
            container->hide();
        return;
    }
    // An existing strip is kept across refreshes and gets new items. The container's layout is
    // likewise created once, since a widget can have only one.
    if (!m_strip) {
        m_strip = new QXTouchBarStrip(container);
        if (!container->layout()) {
            auto* layout = new QHBoxLayout(container);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        container->layout()->addWidget(m_strip);
    }
    QList<QWidget*> items;
    for (const QString& identifier : touchBar()->defaultItemIdentifiers) {
        if (identifier == kOtherItemsProxy)
            continue;
        if (identifier == kFixedSpaceSmall) {
            auto* space = new QWidget;
            space->setFixedWidth(16);
            items << space;
            continue;
        }
        // Null results are left out, because a null entry in this list has its own meaning, used
        // just below for the empty end of the row.
        if (QWidget* item = makeItemForIdentifier(identifier))
            items << item;
    }
    items << nullptr; // the rest of the row stays empty
    m_strip->setItems(items);
    // The height is set again on each pass, before the container is shown, so a container that was
    // hidden comes back at the strip's full height.
    container->setFixedHeight(QXTouchBarStrip::kHeight);
    container->show();
}
