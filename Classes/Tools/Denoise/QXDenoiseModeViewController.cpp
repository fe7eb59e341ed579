/*
 * Drives the denoise bar, whose strength preset and amount act on the layer the configurator put
 * into the working copy. A preset reaches applyStrengthPreset from the menu, the touch bar or the
 * automatic choice by ISO in tune; it sets the effect parameter, while the slider sets only the
 * layer's amount. Changes made elsewhere come back through adjustUI. Done and Cancel merely ask
 * the app state to leave; the leaving itself starts in appTransitChangeCheck, which takes a hold
 * and then starts the apply road or winds the working copy down.
 */
#include "Classes/Tools/Denoise/QXDenoiseModeViewController.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Settings/QXDenoiseSettings.h"
#include "Classes/Tools/Denoise/QXDenoiseApplyRoad.h"
#include "Classes/Tools/Denoise/QXDenoiseConfigurator.h"
#include "Classes/Tools/Denoise/QXDenoiseStrengthMenuItem.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXModeBar.h"
#include "Frameworks/QXServices/UI/Controls/QXSSliderView.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXExifInfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include <cmath>

namespace {

constexpr quint64 kOptionalDataTypeNamedPoints = 3;

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

// Fills the first "%@" with a, then the next one found with b. The format must hold two of them,
// and a must not contain one itself, or b would land inside it.
QString stepName(const QString& format, const QString& a, const QString& b)
{
    QString name = format;
    name.replace(name.indexOf(QStringLiteral("%@")), 2, a);
    name.replace(name.indexOf(QStringLiteral("%@")), 2, b);
    return name;
}

} // namespace

QXDenoiseModeViewController::QXDenoiseModeViewController()
    : QXModeOptionBar(QStringLiteral("QXDenoiseModeViewController.cpp"))
{
    buildControls();
}

// The notification blocks capture this bar by its raw pointer, so they are taken off before its
// members go.
QXDenoiseModeViewController::~QXDenoiseModeViewController()
{
    remNotificationObserversForMainModel();
    if (m_strengthMenu && m_strengthMenu->isShown())
        m_strengthMenu->close();
}

QXDenoiseModeViewController::Presets QXDenoiseModeViewController::strengthPresets()
{
    return QXDenoisePreset::presetsFromFile(QXBundle::appBundle().pathForResource(kPresetsResourceName));
}

// Loads the list on first use and keeps it. The selection, the menu check marks and indexOf
// compare preset pointers, so they must all come from this one list; reading the file again would
// give equal presets with other pointers.
const QXDenoiseModeViewController::Presets& QXDenoiseModeViewController::presets()
{
    if (!m_strengthPresets)
        m_strengthPresets = strengthPresets();
    return *m_strengthPresets;
}

// The result points into the app state, which nothing here keeps alive after the return. Fetch it
// anew for each use instead of storing it; it is null when there is no state.
QXDenoiseSettings* QXDenoiseModeViewController::settings() const
{
    const auto state = appState();
    return state ? &state->denoiseSettings() : nullptr;
}

std::shared_ptr<QXIPParameter> QXDenoiseModeViewController::denoiseParameter() const
{
    QXDenoiseSettings* denoise = settings();
    return denoise ? denoise->denoiseEffectParameter() : nullptr;
}

void QXDenoiseModeViewController::buildControls()
{
    setObjectName(QStringLiteral("QXDenoiseModeViewController"));
    QHBoxLayout* layout = qxmodebar::styleBar(this, qxmodebar::Style::Padded);
    layout->setSpacing(8); // its few controls sit wider apart than the other padded bars'
    const auto button = [&](const QString& title, std::function<void()> action) {
        return makeButton(title, {}, std::move(action));
    };
    auto* strengthLabel = new QLabel(localized(kStrengthKey), this);
    layout->addWidget(strengthLabel);
    m_btnStrenthPresets = button(QString(), [this] { btnStrengthPressed(); });
    m_btnStrenthPresets->setMinimumWidth(110);
    layout->addWidget(m_btnStrenthPresets);
    layout->addSpacing(qxmodebar::wideGroupSpacing());
    layout->addWidget(new QLabel(localized(kAmountKey), this));
    m_sliderView = new QXSSliderView(this);
    m_sliderView->setMinimumValue(0);
    m_sliderView->setMaximumValue(100);
    m_sliderView->setDefaultValue(100);
    m_sliderView->setValue(100);
    m_sliderView->setFixedWidth(180);
    // Attached after the range and the starting value are set, so these cannot arrive in
    // amountDidChange as a change by the user.
    m_sliderView->setDidChangeBlock([this](double value) { amountDidChange(value); });
    layout->addWidget(m_sliderView);
    layout->addStretch();
    m_btnCancel = button(QStringLiteral("Cancel"), [this] { cancelButtonClick(); });
    layout->addWidget(m_btnCancel);
    m_btnDone = button(QStringLiteral("Done"), [this] { btnDonePressed(); });
    layout->addWidget(m_btnDone);
}

// ---- life cycle

void QXDenoiseModeViewController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    remNotificationObserversForMainModel();
    m_document = mainModel;
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : static_cast<QObject*>(nullptr));
    if (!mainModel)
        return;
    // Building the menu also loads the presets, and that has to happen before tune:
    // strengthPresetForCurrentISO would otherwise read a list of its own, and its choice would not
    // be found in presets(), so the preset notification would be skipped.
    rebuildStrengthMenu();
    adjustUI();
    tune();
}

QList<QXNotificationObserverRecord> QXDenoiseModeViewController::notificationObserversForMainModel()
{
    // Each record is tied to a sender of this document, so another window's panels or touch bar do
    // not reach this bar. The panel and animation notifications all retry tune, which may have had
    // to wait for them.
    const auto document = m_document.lock();
    const auto state = appState();
    if (!document || !state)
        return {};
    const auto on = [this](const QString& name, const void* sender, std::function<void(const QXNotification&)> block) {
        return QXNotificationObserverRecord::instanceWithTarget(this, std::move(block), name, sender);
    };
    const auto tuneBlock = [this](const QXNotification&) { tune(); };
    QList<QXNotificationObserverRecord> records {
        on(QXAppStateService::kQXTransitChangeCheckNotification, state.get(),
           [this](const QXNotification& n) { appTransitChangeCheck(n.userInfo); }),
        on(QXAdjustPanelDidChangeVisibilityNotification, document->documentObject(), tuneBlock),
        on(QXPresetsPanelDidChangeVisibilityNotification, document->documentObject(), tuneBlock),
        on(QXAppStateService::kQXAnimatingStatusDidChange, state.get(), tuneBlock),
        on(kQXTouchBarDenoisePresetSelectedNotification, state.get(),
           [this](const QXNotification& n) { touchBarDenoisePresetSelected(n.userInfo); }),
        on(kQXTouchBarDenoiseApplyNotification, state.get(), [this](const QXNotification&) { btnDonePressed(); }),
    };
    // Bound to the layer recorded at this moment; a layer stored in the settings later is not
    // followed by this record.
    if (QXDenoiseSettings* denoise = settings(); denoise && denoise->denoiseLayer())
        records << on(kQXImageLayerAmountDidChange, denoise->denoiseLayer().get(), [this](const QXNotification&) { adjustUI(); });
    if (const auto history = document->historyManager())
        records << on(kQXHistoryCurrentLevelDidChangeNotification, history.get(), [this](const QXNotification&) { adjustUI(); });
    return records;
}

// ---- presets

std::shared_ptr<const QXDenoisePreset> QXDenoiseModeViewController::strengthPresetForCurrentISO() const
{
    const auto document = m_document.lock();
    const auto processor = document ? document->imageProcessor() : nullptr;
    // The EXIF data comes from the document's own processor, not from the working copy. Without it
    // the lookup runs with ISO 0 and the camera flag false.
    const auto exif = processor ? processor->exifInfo() : std::nullopt;
    const Presets list = m_strengthPresets ? *m_strengthPresets : strengthPresets();
    return QXDenoisePreset::presetForISO(list, exif ? exif->isoSpeed() : 0, exif && exif->isAppleCamera());
}

void QXDenoiseModeViewController::tune()
{
    const auto state = appState();
    QXDenoiseSettings* denoise = settings();
    // Does nothing until the working copy exists, both side panels are hidden and no animation
    // runs. No retry is scheduled here: the observers call again when one of these changes, and
    // m_tuned makes the first successful pass the last for this bar.
    if (!state || !denoise || m_tuned || state->isPresetsVisible() || state->isAdjustersVisible() || state->isAnimating()
        || !state->workingProcessor())
        return;
    m_tuned = true;
    state->setCompareEnabled(true);
    // A bar made again for the same working copy keeps what the user chose there.
    if (denoise->tuned())
        return;
    // Marked before the preset is applied. This flag lives in the settings and outlasts the bar,
    // while m_tuned belongs to the bar alone; configureDenoiseLayer clears it for a new working
    // copy.
    denoise->setTuned(true);
    applyStrengthPreset(strengthPresetForCurrentISO());
}

// Choosing the current preset again returns at once and adds no history step. Otherwise the step
// is registered first, so that the parameter changes fall under it. The title and the notification
// follow even when there is no effect parameter to set.
void QXDenoiseModeViewController::applyStrengthPreset(const std::shared_ptr<const QXDenoisePreset>& preset)
{
    if (!preset || preset == m_selectedStrengthPreset)
        return;
    const auto document = m_document.lock();
    if (const auto history = document ? document->alternateHistoryManager() : nullptr)
        history->registerHistoryWithActionName(stepName(kStrengthActionFormat, localized(kStrengthKey), preset->name()));
    m_selectedStrengthPreset = preset;
    updateBtnStrenthPresetsTitle();
    if (const auto parameter = denoiseParameter()) {
        parameter->setValue(double(preset->discreteValue()));
        parameter->setOptionalData(QVariant(preset->effectsInfo()), kOptionalDataTypeNamedPoints);
    }
    // The index counts within presets(), the same numbering touchBarDenoisePresetSelected takes. A
    // preset from outside that list gives -1 and is not announced.
    const qsizetype index = presets().indexOf(preset);
    if (const auto state = appState(); state && index >= 0)
        QXNotificationCenter::defaultCenter().post(kQXDenoisePresetChangedNotification, state.get(),
                                                   { { kIndexKey, quint64(index) } });
}

void QXDenoiseModeViewController::touchBarDenoisePresetSelected(const QVariantMap& userInfo)
{
    // A missing or non-numeric index leaves ok false and is ignored. With four presets, 0 to 3 are
    // taken and 4 is dropped.
    bool ok = false;
    const qint64 index = userInfo.value(kIndexKey).toLongLong(&ok);
    if (ok && index >= 0 && index < presets().size())
        applyStrengthPreset(presets().at(index));
}

void QXDenoiseModeViewController::adjustUI()
{
    const auto parameter = denoiseParameter();
    if (parameter) {
        // Finds the selection back from the parameter, for example after a history step. The exact
        // comparison works because applyStrengthPreset stored the same converted discreteValue.
        // With no match the old selection stays; if two presets share a value, the later one wins.
        for (const auto& preset : presets())
            if (double(preset->discreteValue()) == parameter->value())
                m_selectedStrengthPreset = preset;
    }
    updateBtnStrenthPresetsTitle();
    // The layer holds a fraction and the slider a percentage: an amount of 0.35 shows as 35.
    if (QXDenoiseSettings* denoise = settings(); denoise && denoise->denoiseLayer())
        m_sliderView->setValue(denoise->denoiseLayer()->amount() * 100);
}

void QXDenoiseModeViewController::updateBtnStrenthPresetsTitle()
{
    m_btnStrenthPresets->setText(m_selectedStrengthPreset ? m_selectedStrengthPreset->name() + QStringLiteral("  \u25BE")
                                                          : QString());
}

// ---- the strength menu

QXASuperMenu& QXDenoiseModeViewController::strengthMenu()
{
    if (!m_strengthMenu)
        rebuildStrengthMenu();
    return *m_strengthMenu;
}

void QXDenoiseModeViewController::rebuildStrengthMenu()
{
    // An open menu is closed before the assignment below destroys it.
    if (m_strengthMenu && m_strengthMenu->isShown())
        m_strengthMenu->close();
    m_strengthMenu = std::make_unique<QXASuperMenu>();
    QXSuperMenuSettings style = QXSuperMenuSettingsApplicationStyle::popoverWithDarkStyleSettings();
    style.setPopoverOffsetsFromPositionView({ 4, 4, 6, 4 });
    style.setContentEdgeInsets({ 1, 0, -2, 0 });
    QXSuperMenuItemSettings items = QXSuperMenuItemSettings();
    items.setSelectionColor(Qt::transparent);
    items.setOnStateColor(Qt::white);
    items.setOffStateColor(Qt::white);
    items.setHighlightStateColor(Qt::white);
    style.setMenuItemSettings(items);
    m_strengthMenu->setSettings(style);
    // The menu's callbacks hold the bar and the button through QPointer, so a call that comes
    // after either is gone does nothing.
    QPointer<QXDenoiseModeViewController> self(this);
    for (const auto& preset : presets()) {
        auto item = std::make_shared<QXDenoiseStrengthMenuItem>(preset,
            whileAlive(
                self, [](auto* self, QXSuperMenuItem& chosen) { self->denoiseTypeDidChange(chosen); }));
        item->setSettings(items);
        m_strengthMenu->addItem(item);
    }
    QPointer<QXButton> button(m_btnStrenthPresets);
    m_strengthMenu->setCloseCallback(whileAlive(button, [](auto* button) { button->setPushed(false); }));
}

void QXDenoiseModeViewController::btnStrengthPressed()
{
    // The marks are set at each opening, since the touch bar, tune or a history step can change
    // the preset without going through the menu.
    for (const auto& item : strengthMenu().items())
        if (auto* strength = dynamic_cast<QXDenoiseStrengthMenuItem*>(item.get()))
            strength->setState(strength->preset() == m_selectedStrengthPreset ? QXSuperMenuItem::OnState
                                                                               : QXSuperMenuItem::OffState);
    // Set before show, so that the close callback's reset comes after it even if the menu closes
    // before show returns.
    m_btnStrenthPresets->setPushed(true);
    strengthMenu().show(m_btnStrenthPresets);
}

void QXDenoiseModeViewController::denoiseTypeDidChange(QXSuperMenuItem& item)
{
    if (auto* strength = dynamic_cast<QXDenoiseStrengthMenuItem*>(&item))
        applyStrengthPreset(strength->preset());
}

// ---- amount

void QXDenoiseModeViewController::amountDidChange(double value)
{
    QXDenoiseSettings* denoise = settings();
    const auto document = m_document.lock();
    if (!denoise || !denoise->denoiseLayer() || !document || !std::isfinite(value))
        return;
    // The step is registered before the amount changes, as for a preset. Its text drops the
    // fraction while the layer keeps it: 62.8 is named "62" and sets 0.628.
    if (const auto history = document->alternateHistoryManager())
        history->registerHistoryWithActionName(localized(kAmountKey), QString::asprintf("%d", int(value)));
    denoise->denoiseLayer()->setAmount(value / 100);
    // The slider waits for its picture: the change goes to the canvas now rather than after the
    // processor's coalescing interval (a new amount only blends the kept denoised layer again).
    const auto state = appState();
    if (const auto working = std::dynamic_pointer_cast<QXRavxProcessor>(state ? state->workingProcessor() : nullptr))
        working->forcePostStateNotifications();
}

// ---- leaving

void QXDenoiseModeViewController::btnDonePressed()
{
    // Disabled first, so a second click cannot ask to leave again while the first request is under
    // way.
    m_btnDone->setEnabled(false);
    if (const auto state = appState())
        state->onSubbarApplyOrCancel(true);
}

void QXDenoiseModeViewController::cancelButtonClick()
{
    m_btnCancel->setEnabled(false);
    if (const auto state = appState())
        state->onSubbarApplyOrCancel(false);
}

void QXDenoiseModeViewController::appTransitChangeCheck(const QVariantMap& userInfo)
{
    const auto state = appState();
    if (!state)
        return;
    // The hold is kept in a member because leaving may finish later: cancel releases it itself,
    // while apply passes it on to the road.
    m_hold = std::make_unique<QXTransitHold>(state, holdTag(__func__, __LINE__));
    // A notification without the apply flag counts as apply.
    closeWithApply(userInfo.value(QXAppStateService::kQXApplyMode, true).toBool());
}

void QXDenoiseModeViewController::closeWithApply(bool apply)
{
    if (apply)
        applyAndSetAdjustMode(true);
    else
        cancelAndSetAdjustMode(true);
}

void QXDenoiseModeViewController::cancelAndSetAdjustMode(bool releaseHold)
{
    // The observers go first, so the zoom, history and working copy changes below do not call back
    // into tune or adjustUI.
    remNotificationObserversForMainModel();
    const auto document = m_document.lock();
    const auto state = appState();
    if (!state)
        return;
    // Winding the trial copy down takes a moment on a large picture: the window says so.
    const QPointer<QWidget> window = qobject_cast<QWidget*>(state->currentWindow.data());
    if (window)
        QXProgress::beginProgressForWindow(window, QXSLocalization::localizedStringForKey(kTerminatingTitleKey));
    state->setCompareEnabled(false);
    state->zoomWithType(QXDenoiseConfigurator::kZoomTypeFit);
    if (document)
        document->setAlternateHistoryManager(nullptr);
    // The transit may go on and replace this bar inside release(): the hold, the app state and
    // the window are locals from here on.
    if (releaseHold && m_hold) {
        // Moved out of the member before release(), as the bar that owns the member may be
        // destroyed during that call.
        const auto hold = std::move(m_hold);
        hold->release();
    }
    if (window)
        QXProgress::endProgressForWindow(window);
    // The working copy is let go last, after its history has been detached from the document;
    // state is a local shared pointer and so still valid here.
    state->setWorkingProcessor(nullptr);
}

// Returns before the picture is rendered. The road takes over the hold and ends the progress and
// the mode through its own completions, so it does not need this bar to live on. When releaseHold
// is false the road gets no hold, and m_hold stays with the bar.
void QXDenoiseModeViewController::applyAndSetAdjustMode(bool releaseHold)
{
    remNotificationObserversForMainModel();
    QXDenoiseApplyRoad::start(m_document.lock(), releaseHold ? std::move(m_hold) : nullptr);
}
