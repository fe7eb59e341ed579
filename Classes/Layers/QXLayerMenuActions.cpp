// The layer menus' actions that create layers: adjustment, image-file and original-image
// layers, and merged or stamped layers. Each is one undoable step.

#include "Classes/Commands/QXCommandObjects.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedLabels.h"
#include "Classes/Layers/QXLayerMenuController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXLayerListProtocol.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXRunLoop.h"
#include "Platform/UI/QXAlert.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QFileInfo>
#include <QPointer>

namespace {

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

// The modes in which a finished merge sets the mask overlay again from the brush settings.
const QList<quint64> kMaskModes { 10, 9, 1 };

} // namespace

// Returns the new layer, or nullptr if there is no processor, no room or the creation failed. With
// show set, the filter catalog is opened as well.
std::shared_ptr<QXIPLayer> QXLayerMenuController::addAdjustmentLayerActionShowEffectListController(bool show)
{
    fireEvent(QXEditImageScreenAction::layerAdded(QXTrackedLayerName::adjustmentLayer()));
    const auto images = processor();
    // No layer past the list's rows: a layer no row shows could not be reached.
    if (!images || !images->canAddNewLayers())
        return nullptr;
    const auto history = historyManager();
    // The processor registers "New Adjustment Layer: %@"; what follows belongs to that step.
    const auto layer = images->createLayerAtIndex(qxcommands::insertionIndexAboveActiveLayer(*images));
    if (!layer)
        return nullptr;
    // Making the layer an adjustment layer and activating it would otherwise be able to register
    // steps of their own. The two calls must stay paired, with no return between them.
    if (history)
        history->setDisableHistoryRegistration(true);
    layer->setIsAdjustmentLayer(true);
    images->setActiveLayer(layer);
    if (history)
        history->setDisableHistoryRegistration(false);
    if (show)
        if (const auto model = mainModel(); model && model->appState())
            model->appState()->setFilterCatalogVisible(true);
    return layer;
}

// The current state is saved before the file panel opens, so the edit made so far has its own
// place in the history. Cancelling the panel yields no URL and adds no layer.
void QXLayerMenuController::addCustomTextureAction()
{
    fireEvent(QXEditImageScreenAction::layerAdded(QXTrackedLayerName::imageLayer()));
    if (const auto history = historyManager())
        history->saveCurrentSatateIfNeaded();
    const auto url = KRCommon::selectCustomTexture(currentWindow());
    if (!url)
        return;
    addImage(*url, kAddingImageLayerTitle, url->fileName(), kNewImageLayerFormat);
}

void QXLayerMenuController::menuItemAddOriginalImageLayerPressed()
{
    fireEvent(QXEditImageScreenAction::layerAdded(QXTrackedLayerName::originalImageLayer()));
    addOriginalImageLayerAction();
}

void QXLayerMenuController::addOriginalImageLayerAction()
{
    const auto model = mainModel();
    const auto images = processor();
    if (!model || !images)
        return;
    if (const auto history = historyManager())
        history->saveCurrentSatateIfNeaded();
    const QUrl url = model->originalImageURL();
    // The layer name is made from the original's file name by the processor's
    // incrementedLayerName(), and the final false tells addImage() not to apply the original
    // orientation.
    addImage(url, kAddingOriginalImageLayerTitle, images->incrementedLayerName(url.fileName(), 2),
             kNewOriginalImageLayerFormat, false);
}

// Loads an image into a new layer above the active one, in three stages: the overlay goes up now,
// the layer is made on the next pass, and the texture's completion callback keeps or undoes the
// result. An empty URL, no processor or no room for a layer returns before any overlay is shown.
void QXLayerMenuController::addImage(const QUrl& url, const QString& progressTitle, const QString& newLayerName,
                                     const QString& historyActionFormat, bool applyOriginalOrientation)
{
    if (url.isEmpty() || !processor() || !canAddNewLayers())
        return;
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    const QPointer<QWidget> window = currentWindow();
    QXProgress::beginProgressForWindow(window, localized(progressTitle));
    // The timer runs for raw images only; the finish callback stops it in every case.
    if (KRCommon::isRawImage(path))
        m_denoisingTimer.start();

    // The controller and the window can both disappear while the image loads, so they are held
    // through QPointer. Every way out after the overlay has begun must call finish, or the overlay
    // would stay on the window.
    const QPointer<QXLayerMenuController> self(this);
    const auto finish = [self, window] {
        if (self)
            self->m_denoisingTimer.stop();
        QXProgress::endProgressForWindow(window);
    };
    // The next pass, so the overlay shows first and the live state stored just before has opened
    // the history again: a registration while it is still closed would record no step, and undo
    // would then take the edit before the layer away with it.
    qxrunloop::performOnNextPass([self, path, newLayerName, historyActionFormat, applyOriginalOrientation, finish] {
        if (!self) {
            finish();
            return;
        }
        // Fetched again rather than carried over, because the document may have changed or closed
        // since the previous pass.
        const auto images = self->processor();
        const auto history = self->historyManager();
        if (!images || !history) {
            finish();
            return;
        }
        // The order matters: temporary mode opens first so that the step belongs to it and can be
        // cancelled, the step is registered next, and only then is registration switched off for
        // the changes that make up the layer.
        history->startTemporaryHistoryMode();
        history->registerHistoryWithActionName(historyActionFormat.arg(newLayerName));
        history->setDisableHistoryRegistration(true);
        const auto layer = images->createImageLayerAtIndex(qxcommands::insertionIndexAboveActiveLayer(*images));
        layer->setName(newLayerName);
        // Loading does not keep the layer or the processor alive. The history is captured strongly
        // instead, since it must be opened again however the load ends.
        const std::weak_ptr<QXIPLayer> weakLayer = layer;
        const std::weak_ptr<QXRavxProcessor> weakImages = images;
        const QString fileName = QFileInfo(path).fileName();
        layer->setTextureFromURLApplyOriginalOrientation(path, applyOriginalOrientation,
            [self, weakLayer, weakImages, history, fileName, applyOriginalOrientation, finish](bool success, int errorKind) {
            const auto done = weakLayer.lock();
            const auto target = weakImages.lock();
            // A load that succeeds after its layer or processor has gone is treated like a failed
            // one and cancelled.
            if (success && done && target) {
                done->setTextureScaleMode(1, true, applyOriginalOrientation);
                done->developLayer();
                target->setActiveLayer(done);
                // Registration was switched off inside the temporary mode, so both branches switch
                // it on again before they apply or cancel.
                history->setDisableHistoryRegistration(false);
                history->applyTemporaryHistory();
            } else {
                history->setDisableHistoryRegistration(false);
                // Back to the state before the layer was made: no layer, no step.
                history->cancelTemporaryHistory();
                // The history is rolled back even if the controller is gone; just the alert needs
                // it.
                if (self)
                    self->showImageLayerFailure(fileName, errorKind);
            }
            finish();
        });
    });
}

// A too small image has its own pair of texts, and a text that is not available becomes an empty
// string. The other error kinds share one message with the file name in it.
void QXLayerMenuController::showImageLayerFailure(const QString& fileName, int errorKind)
{
    QString message, informative;
    if (errorKind == QXIPLayer::kQXTextureErrorTooSmall) {
        message = KRCommon::messageTextForAlertType(KRCommon::kImageTooSmallAlert).value_or(QString());
        informative = KRCommon::informativeTextForAlertType(KRCommon::kImageTooSmallAlert).value_or(QString());
    } else {
        // Unreadable, and also a file that went away meanwhile: either way it cannot be opened.
        message = localized(kCouldNotOpenFormat).arg(fileName);
        informative = localized(kDamagedFileText);
    }
    QXAlert::beginSheetModalForWindow(currentWindow(), message, informative, { localized(kOKTitle) });
}

void QXLayerMenuController::showDenoisingProgress()
{
    QXProgress::setTitle(localized(kRawProcessingTitle), currentWindow());
}

void QXLayerMenuController::menuItemMergeToStampedLayerPressed()
{
    fireEvent(QXEditImageScreenAction::layerAdded(kNewStampedLayerStep));
    mergeLayersWithLeaveState(QXRavxProcessor::kMergeLeaveStamp);
}

// A multi-selection in the layer list takes precedence. Otherwise kMergeLeaveSelected takes all
// layers and the other states take those from the bottom up to the active one: of five layers with
// index 2 active, 0 to 4 or 0 to 2. With no active index the result is empty.
QList<qint64> QXLayerMenuController::mergeIndexes(quint64 leaveState) const
{
    QXLayerListProtocol* list = layerListInstance();
    QList<qint64> indexes = list ? list->selectedLayerIdxs() : QList<qint64> {};
    const auto images = processor();
    if (!indexes.isEmpty() || !images)
        return indexes;
    const qint64 last = leaveState == QXRavxProcessor::kMergeLeaveSelected ? images->layers().size() - 1
                                                                           : images->indexOfLayer(images->activeLayer().get());
    for (qint64 index = 0; index <= last; ++index)
        indexes << index;
    return indexes;
}

// Registers one step, then keeps registration off until the merge reports back, so that its inner
// changes add none. All three objects are checked first, because nothing can be undone halfway
// once the step exists.
void QXLayerMenuController::mergeLayersWithLeaveState(quint64 leaveState)
{
    const auto images = processor();
    const auto history = historyManager();
    const auto model = mainModel();
    if (!images || !history || !model)
        return;
    // Each merge is named after its menu item; the stamp keeps its own name.
    const QString step = leaveState == QXRavxProcessor::kMergeLeaveSelected ? kMergeAllLayersStep
        : leaveState == QXRavxProcessor::kMergeLeaveVisible               ? kMergeVisibleLayersStep
                                                                          : kNewStampedLayerStep;
    history->registerHistoryWithActionName(step);
    history->setDisableHistoryRegistration(true);
    const QList<qint64> indexes = mergeIndexes(leaveState);
    const QPointer<QWidget> window = currentWindow();
    QXProgress::beginProgressForWindow(window, localized(kMergingTitle));
    // The merge should not keep a closed document alive, so the model is weak. The history is
    // strong, so that registration is opened again and the overlay ended even when the document
    // has gone.
    const std::weak_ptr<QXMainModelProtocol> weakModel = model;
    images->mergeLayersWithIndexes(indexes, leaveState, [weakModel, history, window](std::shared_ptr<QXIPLayer>) {
        const auto document = weakModel.lock();
        const auto state = document ? document->appState() : nullptr;
        const auto target = document ? document->imageProcessor() : nullptr;
        // The merge turns the mask overlay off while it works.
        if (state && target && state->isCurrentMode(kMaskModes))
            target->setShowMask(state->brushSettings().showMask());
        QXProgress::endProgressForWindow(window);
        history->setDisableHistoryRegistration(false);
    });
}

// Needs at least two layers in the document, whatever is selected in the list.
bool QXLayerMenuController::validateMergeAllLayersItem() const
{
    const auto images = processor();
    return images && images->layers().size() > 1;
}

// Counts layers that are both active and enabled, among the selected ones or among all if nothing
// is selected. With 1 and 3 selected and 3 disabled the count is 1, so the item is off.
bool QXLayerMenuController::validateMergeVisibleLayersItem() const
{
    const auto images = processor();
    if (!images)
        return false;
    QXLayerListProtocol* list = layerListInstance();
    const QList<qint64> selection = list ? list->selectedLayerIdxs() : QList<qint64> {};
    const auto layers = images->layers();
    int passing = 0;
    for (qint64 index = 0; index < layers.size(); ++index)
        if ((selection.isEmpty() || selection.contains(index)) && layers[index]->isActive()
            && layers[index]->isEnabled())
            ++passing;
    return passing > 1;
}
