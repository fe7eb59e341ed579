/*
 * Runs the erase mode's bar: shows brush size and draw mode, starts erase runs, and hands the
 * result to the document when the mode is left. Size and mode live in the erase settings; clicks
 * write there, and notifications bring the buttons up to date. A request to leave reaches
 * appTransitChangeCheck, which takes m_hold; closeWithApply first erases a pending selection, then
 * completionWithApply copies the newest picture over, puts the document's processor back and
 * releases the hold. If that fails, alertAndStay cancels the change and releases the hold.
 */
#include "Classes/Tools/Erase/QXEraseModeOptionSegment.h"

#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXModeBar.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/UI/QXAlert.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>

#include <algorithm>

namespace {

const QString kOKKey = QStringLiteral("OK");

// A resource of a history by its bare name; empty for anything that is not one plain name.
QString resourceFile(const std::shared_ptr<QXHistoryManagerProtocol>& history, const QString& name)
{
    // The name is checked before joining and the full path after it, so both have to pass before a
    // caller reads or writes there. Callers test the result with isEmpty.
    if (!history || !qxfile::isPlainFileName(name))
        return {};
    const QString folder = history->resourcesPath();
    const QString path = QDir(folder).filePath(name);
    return qxfile::isInsideFolder(path, folder) ? path : QString();
}

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened looks the same as an empty one; addErasedLayerToDocument counts
    // both as failure.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QXEraseModeOptionSegment::QXEraseModeOptionSegment()
    : QXModeOptionBar(QStringLiteral("QXEraseModeOptionSegment.cpp"))
{
    buildControls();
}

QXEraseModeOptionSegment::~QXEraseModeOptionSegment()
{
    // The observers go before the popover is closed, because this bar listens for popovers closing
    // and would otherwise be called back during its own destruction.
    remNotificationObserversForMainModel();
    if (m_sliderPopoverController)
        m_sliderPopoverController->closePopover();
}

void QXEraseModeOptionSegment::buildControls()
{
    setObjectName(QStringLiteral("QXEraseModeOptionSegment"));
    QHBoxLayout* layout = qxmodebar::styleBar(this);
    const auto button = [&](const QString& title, int width, std::function<void()> action) {
        QXButton* made = qxmodebar::textButton(this, title, width);
        // The bar is the connection's context object, so Qt drops the connection together with it
        // and the captured pointer is not used afterwards.
        connect(made, &QAbstractButton::clicked, this, std::move(action));
        layout->addWidget(made);
        return made;
    };
    const int standard = qxmodebar::standardButtonWidth();
    m_brushButton = button(QStringLiteral("Brush"), standard, [this] { brushButtonClick(); });
    m_eraseButton = button(QStringLiteral("Eraser"), standard, [this] { eraseBrushButtonClick(); });
    m_poligonButton = button(QStringLiteral("Polygon"), 64, [this] { poligonButtonClick(); });
    layout->addSpacing(10);
    m_sizeFineTuneTextField = new QXFineTuneTextField(this);
    m_sizeFineTuneTextField->setText(QXSLocalization::localizedStringForKey(QStringLiteral("Size")));
    // The delta is added to the current diameter and setSize clamps the sum, so a long drag stops
    // at the limits. An open slider popover is closed first, leaving one control in charge of the
    // size.
    m_sizeFineTuneTextField->setChangeHandler([this](qint64 delta) {
        if (m_sliderPopoverController)
            m_sliderPopoverController->closePopover();
        setSize(size() + double(delta));
    });
    layout->addWidget(m_sizeFineTuneTextField);
    QXButton* sizeButton = qxmodebar::textButton(this, QString(), qxmodebar::valueButtonWidth());
    connect(sizeButton, &QAbstractButton::clicked, this, [this, sizeButton] { btnSizePressed(sizeButton); });
    layout->addWidget(sizeButton);
    m_sizeValueButton = sizeButton;
    layout->addSpacing(10);
    m_clearButton = button(QStringLiteral("Clear"), standard, [this] { clearButtonClick(); });
    m_runButton = button(QStringLiteral("Erase"), standard, [this] { eraseButtonClick(); });
    layout->addStretch(1);
    QXButton* done = qxmodebar::textButton(this, QStringLiteral("Done"), standard);
    connect(done, &QAbstractButton::clicked, this, [this, done] { doneButtonClick(done); });
    layout->addWidget(done);
    m_applyButton = done;
}

// ---- the document

std::shared_ptr<QXRavxProcessor> QXEraseModeOptionSegment::workingProcessor() const
{
    const auto state = appState();
    return state ? std::dynamic_pointer_cast<QXRavxProcessor>(state->workingProcessor()) : nullptr;
}

QXEraseSettings* QXEraseModeOptionSegment::settings() const
{
    const auto state = appState();
    return state ? &state->eraseSettings() : nullptr;
}

QWidget* QXEraseModeOptionSegment::progressWindow() const
{
    const auto state = appState();
    QWidget* window = state ? qobject_cast<QWidget*>(state->currentWindow.data()) : nullptr;
    return window ? window : this->window();
}

std::shared_ptr<QXIPLayer> QXEraseModeOptionSegment::eraseLayer() const
{
    const auto working = workingProcessor();
    if (!working)
        return nullptr;
    // The layer being edited wins; otherwise the last in the list, which is the topmost, is used.
    // An empty list gives null, so callers have to check.
    if (const auto edited = working->editedLayer())
        return edited;
    const auto layers = working->layers();
    return layers.isEmpty() ? nullptr : layers.last();
}

bool QXEraseModeOptionSegment::hasPendingSelection() const
{
    // Having a mask is not enough, since it may be empty. Both applyEraseCompletion and
    // closeWithApply use this answer to decide whether a run is needed.
    const auto layer = eraseLayer();
    return layer && layer->hasMask() && !layer->isMaskEmpty();
}

void QXEraseModeOptionSegment::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // The old observers go before the document changes. Size and mode are then refreshed by direct
    // calls, so the bar is right without waiting for a notification from the settings.
    remNotificationObserversForMainModel();
    m_document = mainModel;
    radiusDidChange();
    if (QXEraseSettings* erase = settings())
        erase->showBrushMode();
    validateEraseMode();
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : static_cast<QObject*>(nullptr));
}

QList<QXNotificationObserverRecord> QXEraseModeOptionSegment::notificationObserversForMainModel()
{
    const auto state = appState();
    if (!state)
        return {};
    // The settings and state addresses are given as senders, so that another document's changes do
    // not reach this bar. The two popover records pass null instead, because they concern popovers
    // of any origin.
    const void* erase = &state->eraseSettings();
    const auto on = [this](const QString& name, const void* sender, std::function<void(const QXNotification&)> block) {
        return QXNotificationObserverRecord::instanceWithTarget(this, std::move(block), name, sender);
    };
    return {
        on(QXEraseSettings::QXCursorDidChangeNotification, erase, [this](const QXNotification&) { radiusDidChange(); }),
        on(QXEraseSettings::kQXEraseSettingsModeDidChangeNotification, erase,
           [this](const QXNotification&) { validateEraseMode(); }),
        on(QXEraseSettings::kQXEraseSettingsHandModeDidChangeNotification, erase,
           [this](const QXNotification&) { validateEraseMode(); }),
        on(QXAppStateService::kQXTransitChangeCheckNotification, state.get(),
           [this](const QXNotification& n) { appTransitChangeCheck(n.userInfo); }),
        on(kQXTouchBarEraseApplyNotification, state.get(), [this](const QXNotification&) { touchBarApply(); }),
        on(kQXTouchBarEraseEraseNotification, state.get(), [this](const QXNotification&) { touchBarErase(); }),
        // The history popover and every other popover: the field's own cursor would fight theirs.
        on(QXSuperPopoverController::kQXSuperPopoverDidShow, nullptr,
           [this](const QXNotification&) { setFineTuneCursorEnabled(false); }),
        on(QXSuperPopoverController::kQXSuperPopoverDidClose, nullptr,
           [this](const QXNotification&) { setFineTuneCursorEnabled(true); }),
    };
}

// ---- size

double QXEraseModeOptionSegment::size() const
{
    const QXEraseSettings* erase = settings();
    // The settings keep a radius while the bar works with a diameter: a radius of 12.5 reads as
    // size 25, and setSize(25) stores 12.5 again if the limits allow it. Without settings the size
    // is 0.
    return erase ? 2 * erase->brushRadius() : 0;
}

void QXEraseModeOptionSegment::setSize(double value)
{
    const int* limits = QXEraseSettings::kQXEraseBrushSizeValues;
    // The limits apply to the diameter, so the value is clamped before it is halved; clamping the
    // radius would double the allowed range.
    if (QXEraseSettings* erase = settings())
        erase->setBrushRadius(std::clamp(value, double(limits[0]), double(limits[1])) / 2);
}

void QXEraseModeOptionSegment::radiusDidChange()
{
    // The conversion to qint64 drops the fraction, so a size of 25.7 is shown as 25, while the
    // slider gets the full value.
    if (m_sizeValueButton)
        m_sizeValueButton->setText(QString::number(qint64(size())));
    if (m_sliderPopoverController)
        m_sliderPopoverController->updateSliderValue(size());
}

void QXEraseModeOptionSegment::btnSizePressed(QWidget* sender)
{
    // One popover at a time: the pointer stays set while it is open, and the close callback clears
    // it so that the next click can open another. Both callbacks go through a QPointer because the
    // bar may be gone when they run.
    if (m_sliderPopoverController || !settings())
        return;
    const int* values = QXEraseSettings::kQXEraseBrushSizeValues;
    const QPointer<QXEraseModeOptionSegment> self(this);
    m_sliderPopoverController = KRCommon::createAndPresentSingleSliderPopover(sender,
        QXSliderValues { values[0], values[1], values[2] }, size(), kTopOffset,
        whileAlive(self, [](auto* self, double value) { self->setSize(value); }),
        whileAlive(self, [](auto* self) { self->m_sliderPopoverController.clear(); }));
}

void QXEraseModeOptionSegment::setFineTuneCursorEnabled(bool enabled)
{
    if (!m_sizeFineTuneTextField)
        return;
    // unsetCursor returns to the cursor inherited from the parent, so whatever is set there shows
    // while a popover is open.
    if (enabled)
        m_sizeFineTuneTextField->setCursor(Qt::SizeHorCursor);
    else
        m_sizeFineTuneTextField->unsetCursor();
}

// ---- draw modes

void QXEraseModeOptionSegment::brushButtonClick()
{
    // Clicking the active button switches to its opposite: Brush while brushing gives DrawErase,
    // and the Eraser button mirrors this. From any other mode the button selects its own. Polygon
    // has no such toggle.
    if (QXEraseSettings* erase = settings())
        erase->setDrawMode(erase->drawMode() == QXEraseSettings::DrawBrush ? QXEraseSettings::DrawErase
                                                                           : QXEraseSettings::DrawBrush);
}

void QXEraseModeOptionSegment::eraseBrushButtonClick()
{
    if (QXEraseSettings* erase = settings())
        erase->setDrawMode(erase->drawMode() == QXEraseSettings::DrawErase ? QXEraseSettings::DrawBrush
                                                                           : QXEraseSettings::DrawErase);
}

void QXEraseModeOptionSegment::poligonButtonClick()
{
    if (QXEraseSettings* erase = settings())
        erase->showPoligonMode();
}

void QXEraseModeOptionSegment::validateEraseMode()
{
    const QXEraseSettings* erase = settings();
    // All three are released first, so in hand mode, without settings or in DrawNone no button
    // stays pushed.
    for (QXAbstractButton* button : { m_brushButton.data(), m_eraseButton.data(), m_poligonButton.data() })
        if (button)
            button->setPushed(false);
    if (m_poligonButton) {
        // The working picture is the rendered, already cropped one; a processor that still
        // carries a crop would put the polygon elsewhere than drawn.
        const auto working = workingProcessor();
        // Without a processor the crop is empty and counts as uncropped. polygonViewPoligonPath
        // makes the same crop test before it accepts a path, so the two should change together.
        const auto crop = working ? working->cropDescription() : std::nullopt;
        const bool cropped = crop && !crop->isIdentity();
        m_poligonButton->setEnabled(!cropped);
        m_poligonButton->setToolTip(cropped ? QXSLocalization::localizedStringForKey(kPolygonNeedsUncroppedKey) : QString());
    }
    if (!erase || erase->isHandMode())
        return;
    switch (erase->drawMode()) {
    case QXEraseSettings::DrawBrush: m_brushButton->setPushed(true); break;
    case QXEraseSettings::DrawErase: m_eraseButton->setPushed(true); break;
    case QXEraseSettings::DrawPolygon: m_poligonButton->setPushed(true); break;
    default: break;
    }
}

// ---- buttons

void QXEraseModeOptionSegment::eraseButtonClick()
{
    // The empty completion marks a run that stays in the mode; applyEraseCompletion then trims the
    // older result layers.
    applyEraseCompletion({});
}

void QXEraseModeOptionSegment::clearButtonClick()
{
    // Works on whichever processor is current, which is why completionWithApply calls it before
    // switching back. The erase layer is looked up after the clearing, so the mask is prepared on
    // the layer that is current by then.
    if (const auto working = workingProcessor())
        working->clearEraseLayer();
    if (QXEraseSettings* erase = settings())
        erase->prepareMaskOfLayer(eraseLayer());
}

void QXEraseModeOptionSegment::doneButtonClick(QXAbstractButton* sender)
{
    // Disabled at once so that a second click cannot ask to leave again; alertAndStay enables it
    // if the mode could not be left.
    if (sender)
        sender->setEnabled(false);
    if (const auto state = appState())
        state->onSubbarApplyOrCancel(true);
}

// ---- one erase run

void QXEraseModeOptionSegment::applyEraseCompletion(std::function<void()> completion)
{
    const auto document = m_document.lock();
    const auto working = workingProcessor();
    const auto history = document ? document->historyManager() : nullptr;
    // Returning here does not call the completion, so a caller that depends on it has to check for
    // a pending selection first, as closeWithApply does.
    if (!working || !history || !hasPendingSelection())
        return;
    // The order matters: the step is registered inside the temporary mode, and only then is
    // registration switched off, so changes made during the run add no steps of their own. Each
    // outcome has to switch registration back on and then apply or cancel the temporary step.
    history->startTemporaryHistoryMode();
    history->registerHistoryWithActionName(kEraseApplyActionName);
    history->setDisableHistoryRegistration(true);
    const QPointer<QWidget> window = progressWindow();
    QXProgress::beginProgressForWindow(window, QXSLocalization::localizedStringForKey(kErasingTitleKey));
    const QPointer<QXEraseModeOptionSegment> self(this);
    // The bar and the processor are held weakly, because the mode may end before the result
    // arrives. The history is held strongly, since it has to be settled even then.
    const std::weak_ptr<QXRavxProcessor> weakWorking = working;
    working->applyErase(
        [self, weakWorking, history, window, completion](std::shared_ptr<QXIPLayer> layer) {
            const auto working = weakWorking.lock();
            if (self && working) {
                // The selection has been used up, so it is cleared. With a completion the trimming
                // is skipped, as the mode is being left and completionWithApply looks through
                // these layers next.
                working->clearEraseLayer();
                if (!completion)
                    squashEraseSublayersIn(*working);
            }
            // Registration comes back and the trial step is settled even when the bar has gone,
            // so the history never stays blocked.
            history->setDisableHistoryRegistration(false);
            if (layer)
                history->applyTemporaryHistory();
            else
                history->cancelTemporaryHistory();
            if (window)
                QXProgress::endProgressForWindow(window);
            // Comes last, when the history is settled and the progress has ended. The completion
            // may leave the mode, and it can then begin a progress of its own.
            if (self && working && completion)
                completion();
        },
        [self, history](const QString& title, const QString& message) {
            // With the bar gone there is nobody to show the message, but the temporary step is
            // still cancelled and registration restored.
            if (self)
                self->showErrorWithTitle(title, message, history);
            else {
                history->setDisableHistoryRegistration(false);
                history->cancelTemporaryHistory();
            }
        });
}

void QXEraseModeOptionSegment::squashEraseSublayersIn(QXRavxProcessor& processor)
{
    const auto layers = processor.layers();
    const auto initial = processor.initialLayer();
    const bool initialFirst = !layers.isEmpty() && initial
        && static_cast<const void*>(layers.first().get()) == static_cast<const void*>(initial.get());
    // Keeps the two topmost layers, plus the initial one if it lies at the bottom. For [initial,
    // A, B, C] the limit is 3 and index 1 is removed, leaving [initial, B, C]; for [A, B, C] the
    // limit is 2 and index 0 goes, leaving [B, C].
    const qsizetype keep = initialFirst ? 3 : 2;
    const qsizetype index = initialFirst ? 1 : 0;
    // The list is fetched again in each round because removal shifts it: the same index then names
    // the next oldest layer.
    while (processor.layers().size() > keep)
        processor.removeLayer(processor.layers().at(index));
}

void QXEraseModeOptionSegment::showErrorWithTitle(const QString& title, const QString& message,
                                                  const std::shared_ptr<QXHistoryManagerProtocol>& history)
{
    // Settled before the alert appears, so the history is not blocked for as long as the sheet
    // stays open.
    if (history) {
        history->setDisableHistoryRegistration(false);
        history->cancelTemporaryHistory();
    }
    QXProgress::endProgressForWindow(progressWindow());
    alertAndStay(title, message);
}

void QXEraseModeOptionSegment::alertAndStay(const QString& title, const QString& message)
{
    const QPointer<QXEraseModeOptionSegment> self(this);
    // Title and message are localization keys, not finished text, because they are looked up here.
    // The hold stays in m_hold until the sheet is answered.
    QXAlert::beginSheetModalForWindow(progressWindow(), QXSLocalization::localizedStringForKey(title),
        QXSLocalization::localizedStringForKey(message), { QXSLocalization::localizedStringForKey(kOKKey) },
        whileAlive(self, [](auto* self, int) {
            if (self->m_applyButton)
                self->m_applyButton->setEnabled(true);
            // Only a pending mode change is called off (a run from the
            // Erase button has none). Giving the hold back may finish
            // the called-off change at once, which shows a new bar and
            // deletes this one: nothing of this bar is touched after it.
            if (const auto hold = std::exchange(self->m_hold, nullptr)) {
                // Cancelled before the release, so that the change is already called off when the
                // hold goes back.
                if (const auto state = self->appState())
                    state->transitCancel();
                hold->release();
            }
        }));
}

// ---- leaving

void QXEraseModeOptionSegment::appTransitChangeCheck(const QVariantMap& userInfo)
{
    const auto state = appState();
    // A hold already in m_hold means that leaving is under way; a repeated request is ignored and
    // does not start a second run.
    if (!state || m_hold)
        return;
    m_hold = std::make_unique<QXTransitHold>(
        state, QStringLiteral("[QXEraseModeOptionSegment.cpp appTransitChangeCheck:]:%1").arg(__LINE__));
    // A request that does not carry the flag counts as apply.
    closeWithApply(userInfo.value(QXAppStateService::kQXApplyMode, true).toBool());
}

void QXEraseModeOptionSegment::closeWithApply(bool apply)
{
    // When cancelling, the pending selection is ignored and no run is made for it.
    if (!apply || !hasPendingSelection()) {
        completionWithApply(apply);
        return;
    }
    // The pending selection is part of the result: erased first.
    const QPointer<QXEraseModeOptionSegment> self(this);
    // Passes true outright, because this point is reached only when applying.
    applyEraseCompletion(whileAlive(self, [](auto* self) { self->completionWithApply(true); }));
}

// Brings the erased picture into the document in two parts: its file is copied under the same name
// into the document's history folder, then a new layer reads it by that name within one temporary
// step. The caller leaves the mode only when this returns true.
bool QXEraseModeOptionSegment::addErasedLayerToDocument(QXRavxProcessor& working, const std::shared_ptr<QXIPLayer>& erased)
{
    const auto document = m_document.lock();
    const auto processor = document ? document->imageProcessor() : nullptr;
    const auto history = processor ? processor->historyManager() : nullptr;
    if (!history)
        return false;
    // The picture's file in the mode's history (written now if no state has written it yet),
    // copied into the document's: the mode's folder is deleted only once the copy is known good.
    erased->saveImageOrTexture();
    // The bytes are read straight from disk, so writes still under way have to finish first;
    // otherwise the file could be missing or incomplete.
    if (const auto own = working.historyManager())
        own->finishResourceWrites(); // read below
    const QString name = erased->historyTextureName();
    const QString from = resourceFile(working.historyManager(), name);
    const QString to = resourceFile(history, name);
    if (from.isEmpty() || to.isEmpty())
        return false;
    const QByteArray bytes = readAll(from);
    if (bytes.isEmpty())
        return false;
    // Noted before anything is written, so that the cleanup after a failed read-back removes only
    // a file created by this call.
    const bool existed = QFileInfo(to).isFile();
    // An identical file is left as it is. Otherwise the copy is read back and compared in full, so
    // a write that reports success but left other bytes is still caught.
    if (!existed || readAll(to) != bytes) {
        QDir().mkpath(QFileInfo(to).absolutePath());
        if (!qxfile::atomicWrite(to, bytes) || readAll(to) != bytes) {
            QXLOG(QStringLiteral("Erase: the erased picture could not be copied to %1").arg(to));
            return false;
        }
    }
    // Begun only after the copy is verified, so the failures above leave the document's history
    // without a temporary step to undo.
    history->startTemporaryHistoryMode();
    history->registerHistoryWithActionName(kEraseApplyActionName);
    const auto active = processor->activeIPLayer();
    const qsizetype activeIndex = active ? processor->indexOfLayer(active) : -1;
    // Places the layer directly above the active one: with index 2 active it goes in at 3. If no
    // layer is active or the active one is not found, it goes to the end, which is index 5 for
    // five layers.
    const quint64 index = activeIndex >= 0 ? quint64(activeIndex + 1) : quint64(processor->layers().size());
    const auto layer = processor->createLayerAtIndex(index, QXIPLayerFactory::kQXLayerTypeImage);
    if (layer)
        layer->setHistoryTextureName(name);
    // A texture that does not read back clears its name: nothing of this stays in the document.
    if (!layer || layer->historyTextureName() != name) {
        history->cancelTemporaryHistory();
        if (!existed)
            QFile::remove(to);
        QXLOG(QStringLiteral("Erase: the erased picture could not be read back from %1").arg(to));
        return false;
    }
    // The erased picture is held as the canvas holds it: placed into the crop unturned.
    if (const auto crop = processor->cropDescription(); crop && !crop->isIdentity())
        layer->setTextureScaleMode(1, true, false);
    // The name and the active layer are set before the temporary history is applied, so they fall
    // within the same step as the new layer.
    layer->setName(erased->name());
    processor->setActiveLayer(layer);
    history->applyTemporaryHistory();
    return true;
}

void QXEraseModeOptionSegment::completionWithApply(bool apply)
{
    const auto document = m_document.lock();
    const auto state = appState();
    // Without a document or state there is nothing to put back, so the hold is simply dropped.
    if (!document || !state) {
        m_hold.reset();
        return;
    }
    const auto working = workingProcessor();
    if (apply && working) {
        // The newest erased picture: the first image layer from the top that is not the initial one.
        std::shared_ptr<QXIPLayer> erased;
        const auto initial = working->initialLayer();
        const auto layers = working->layers();
        // Adjustment layers are passed over: in [initial, A, B, adjustment] with A and B image
        // layers, the walk from the end takes B. If only the initial layer qualifies, erased stays
        // null and the mode is left without adding anything.
        for (auto it = layers.rbegin(); it != layers.rend(); ++it)
            if (!(*it)->isAdjustmentLayer()
                && static_cast<const void*>(it->get()) != static_cast<const void*>(initial.get())) {
                erased = *it;
                break;
            }
        if (erased) {
            QWidget* window = progressWindow();
            // Remembers whether the progress was started here, so that the failure path does not
            // end one that belongs to someone else.
            const bool began = !QXProgress::isProgressActive(window);
            if (began)
                QXProgress::beginProgressForWindow(window, QXSLocalization::localizedStringForKey(kProcessingTitleKey));
            if (!addErasedLayerToDocument(*working, erased)) {
                if (began)
                    QXProgress::endProgressForWindow(window);
                alertAndStay(QXRavxProcessor::kEraseCantBeDoneTitleKey, kResultNotKeptMessageKey);
                return; // the mode, its history and its pictures stay as they are
            }
            QXNotificationCenter::defaultCenter().post(QXPreviewViewController::kQXErasingDidEndNotification, state.get());
        }
    }
    // From here on the mode is taken apart. The observers go first, because clearing the mask and
    // changing the draw mode below could otherwise call back into the bar.
    remNotificationObserversForMainModel();
    // The local pointer keeps the mode's history alive after the document lets go of it. It is
    // cleared further down, once the document's own processor is back in place.
    const auto alternate = document->alternateHistoryManager();
    document->setAlternateHistoryManager(nullptr);
    // Has to run while the mode's processor is still the working one; after the next line it would
    // act on the document's processor.
    clearButtonClick();
    state->setWorkingProcessor(document->imageProcessor());
    state->setCroppedLowResShouldBeUpdated(true);
    if (QXEraseSettings* erase = settings())
        erase->setDrawMode(QXEraseSettings::DrawNone);
    if (alternate)
        alternate->clearHistory();
    // Kept last, since the release may complete the mode change and delete this bar. m_hold is
    // emptied beforehand, so the hold is not released twice.
    if (const auto hold = std::exchange(m_hold, nullptr))
        hold->release();
}
