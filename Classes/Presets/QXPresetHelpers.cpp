/*
 * Applies stored presets to a processor's active layer, creates new presets from a layer and finds
 * the icons of preset groups. An interactive apply reads the preset on the main thread, builds the
 * layers on a background queue and returns to the main thread to install them, where a token tells
 * whether a newer apply has replaced it. The batch apply does the same work in one go on the
 * calling thread. Creation runs from the name sheet through its callback into
 * createPresetWithName(), whose result decides whether the sheet closes. The table of request
 * tokens is the state these functions share.
 */
#include "Classes/Presets/QXPresetHelpers.h"

#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Presets/QXLayerManager.h"
#include "Classes/Presets/QXPresetCreationWindow.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Helpers/QXViewAdditions.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXUserDefaults.h"
#include "Platform/UI/QXAlert.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetConstants.h"
#include "QXCore/Services/Presets/QXPresetGroup.h"
#include "QXCore/Services/Presets/QXPresetService.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>

#include <vector>

namespace {

// How long after a preset's apply its history step's state file waits: past the canvas's first
// frame of it, before the full-quality pass.
constexpr int kStateWriteDelayMs = 150;

// The latest apply request per processor (main thread only). A request is still the latest only
// while its processor's slot holds its very token, so a click in one document never drops
// another document's apply.
struct RequestSlot {
    // Weak, so the table does not keep a closed document's processor alive.
    std::weak_ptr<QXRavxProcessor> processor;
    // Compared by address; the number it points to is never read.
    std::shared_ptr<const int> token;
};

std::vector<RequestSlot>& requestSlots()
{
    static std::vector<RequestSlot> requests;
    return requests;
}

// Makes a new token the latest one for this processor, which turns any apply still being built for
// it stale.
std::shared_ptr<const int> startRequest(const std::shared_ptr<QXRavxProcessor>& processor)
{
    auto& requests = requestSlots();
    // Slots of destroyed processors are removed here, so the table does not grow with each
    // document opened.
    std::erase_if(requests, [](const RequestSlot& request) { return request.processor.expired(); });
    // The value is the same each time but the allocation is new. A running apply holds its own
    // copy of the old token, so that address cannot be reused while it may still be compared.
    auto token = std::make_shared<const int>(0);
    for (RequestSlot& request : requests)
        if (request.processor.lock() == processor) {
            request.token = token;
            return token;
        }
    requests.push_back({ processor, token });
    return token;
}

// Answers false as well when the processor has no slot.
bool isLatestRequest(const std::shared_ptr<QXRavxProcessor>& processor, const std::shared_ptr<const int>& token)
{
    for (const RequestSlot& request : requestSlots())
        if (request.processor.lock() == processor)
            return request.token == token;
    return false;
}

// Tries the sender's window, then the active window, then the first visible main window. The
// result is null when there is none, and callers pass that on as "no owner".
QWidget* ownerWindowFor(QWidget* sender)
{
    if (sender && sender->window())
        return sender->window();
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top) && top->isVisible())
            return top;
    return nullptr;
}

// The bundle image of that name (a plain or a double-resolution PNG), else none.
QImage bundleImage(const QString& name)
{
    for (const QString& candidate : { name, name + QStringLiteral("@2x") }) {
        const QString path = QXBundle::appBundle().pathForResource(candidate, QStringLiteral("png"));
        if (!path.isEmpty()) {
            QImage image(path);
            // A file that is found but cannot be decoded does not end the search; the next
            // candidate is tried.
            if (!image.isNull())
                return image;
        }
    }
    return {};
}

// Loads an image from the group's own folder. The name must be a plain file name and the joined
// path must lie inside that folder; otherwise, or when the group has no folder, the result is a
// null image.
QImage groupFolderImage(const QXPresetGroup& group, const QString& fileName)
{
    if (group.path().isEmpty() || !qxfile::isPlainFileName(fileName))
        return {};
    const QString path = group.path() + QLatin1Char('/') + fileName;
    return qxfile::isInsideFolder(path, group.path()) ? QImage(path) : QImage();
}

} // namespace

void QXPresetHelpers::installLayersCreatedWithPreset(const Preset& preset, const Processor& processor)
{
    installLayersCreatedWithPreset(preset, processor, {}, true);
}

void QXPresetHelpers::installLayersCreatedWithPreset(const Preset& preset, const Layer&, const Processor& processor)
{
    installLayersCreatedWithPreset(preset, processor, {}, true);
}

void QXPresetHelpers::installLayersCreatedWithPreset(const Preset& preset, const Processor& processor,
                                                     std::function<void(bool)> done, bool registerHistory)
{
    // Here done runs before this call returns, whereas in the other cases it runs later from the
    // main queue.
    if (!preset || !processor) {
        if (done)
            done(false);
        return;
    }
    // Taken at the click and not after the build, so the last click wins even if an earlier build
    // finishes after it.
    const auto token = startRequest(processor);
    // Everything the build needs is read here, on the main thread: the background touches only
    // the new layers.
    const QVariantMap dictionary = preset->serialize();
    const QString name = preset->name();
    const QString uuid = preset->uuid();
    // Held by a strong pointer, so the layer outlives the background build even if the document
    // drops it.
    const Layer target = processor->activeIPLayer();
    // The catalogue asks the target whether it is RAW; its EXIF summary is a lazily filled cache,
    // filled here so the background only reads it.
    if (target)
        target->isRaw();
    // Weak, so a queued apply does not keep a closed document's processor alive; the main-thread
    // part checks whether it is still there.
    const std::weak_ptr<QXRavxProcessor> weakProcessor = processor;
    qxdispatch::asyncGlobal([=] {
        // The build fills this list instead of resolving resources, so an apply that is dropped
        // later has copied no profile and made no history copy.
        auto pending = std::make_shared<QXLayerManager::PendingResources>();
        auto layers = std::make_shared<QXLayerManager::Layers>(
            QXLayerManager::createLayersWithPresetDict(dictionary, target, false, pending.get()));
        qxdispatch::asyncMain([=] {
            const auto processor = weakProcessor.lock();
            // The document was closed or a newer apply has begun: the built layers are simply
            // released and the caller is told that nothing was installed.
            if (!processor || !isLatestRequest(processor, token)) {
                if (done)
                    done(false);
                return;
            }
            // Read anew instead of reusing target: resources and layers go to the layer that is
            // active at install time.
            const Layer active = processor->activeIPLayer();
            const auto history = processor->historyManager();
            if (registerHistory && history) {
                // The step's state file is written once the canvas has shown the preset: the
                // disk write would otherwise stand between the click and its first frame.
                const bool defer = QCoreApplication::instance() != nullptr;
                // Begun before the step is registered, so that the step's own write is already
                // covered. It needs an application object because a delayed call ends the
                // deferral.
                if (defer)
                    history->beginDeferringStateWrites();
                history->registerHistoryWithActionName(kPresetActivatedFormat.arg(name));
                // Each begin is paired with one end. The weak pointer lets the history go away
                // with its document during the wait.
                if (defer)
                    qxdispatch::afterMs(kStateWriteDelayMs, [weak = std::weak_ptr<QXHistoryManagerProtocol>(history)] {
                        if (const auto held = weak.lock())
                            held->endDeferringStateWrites();
                    });
            }
            // From here to the matching call below, changes made by the apply do not become steps
            // of their own; the one step was registered above. A return added in between would
            // leave registration switched off.
            if (history)
                history->setDisableHistoryRegistration(true);
            // Profiles and history copies only for the apply that is really installed.
            QXLayerManager::resolvePendingResources(*pending, active);
            processor->applyPresetWithLayers(*layers, uuid, active);
            if (history)
                history->setDisableHistoryRegistration(false);
            // The apply is the whole burst of changes: the canvas starts its render now rather
            // than when the coalescing interval ends.
            processor->forcePostStateNotifications();
            // Comes last, so the caller finds the layers installed, registration on again and the
            // notifications sent.
            if (done)
                done(true);
        });
    });
}

void QXPresetHelpers::installBatchLayersCreatedWithPreset(const Preset& preset, const Layer&, const Processor& processor)
{
    if (!preset || !processor)
        return;
    const Layer active = processor->activeIPLayer();
    // No pending list is passed, so the resources are resolved during the build itself.
    const auto layers = QXLayerManager::createLayersWithPreset(*preset, active);
    // A batch image has no undo: nothing of the apply may become a step.
    const auto history = processor->historyManager();
    if (history)
        history->setDisableHistoryRegistration(true);
    processor->applyPresetWithLayers(layers, preset->uuid(), active);
    if (history)
        history->setDisableHistoryRegistration(false);
}

void QXPresetHelpers::create(QWidget* sender, const Layer& layer, const Processor&)
{
    if (!layer)
        return;
    quint64 option = NoProfileChoice;
    const auto imageLayer = std::dynamic_pointer_cast<QXIPImageLayer>(layer);
    // The profile choice is offered for RAW layers only, and not for an image layer whose
    // hasZevraneDefaultDCP() is true. The box starts with the choice stored the last time; in the
    // remaining cases the option stays 0 and the sheet shows no box.
    if (layer->isRaw() && !(imageLayer && imageLayer->hasZevraneDefaultDCP()))
        option = QXUserDefaults::standard().boolForKey(kShouldSaveDCPFlagKey) ? SaveProfile
                                                                                          : DoNotSaveProfile;
    // The sheet stays open for as long as the user likes, so it must not keep the layer alive.
    const std::weak_ptr<QXIPLayer> weakLayer = layer;
    showPresetCreationWindowFromView(sender, option, [weakLayer](const QString& name, quint64 chosen) {
        fireEvent(QXEditImageScreenAction::presetCreation());
        const auto layer = weakLayer.lock();
        // With the layer gone there is nothing to save, and answering true lets the sheet close.
        if (!layer)
            return true;
        // Stays empty when no choice was offered, so the serializer receives no options at all
        // instead of a "do not save" it was never given.
        std::optional<QVariantMap> options;
        if (chosen != NoProfileChoice) {
            options = QVariantMap { { QXIPLayer::kQXSerializationOptionsSaveDCPKey, chosen == SaveProfile } };
            // Stored before the preset is created, so the choice is remembered even if the
            // creation fails.
            QXUserDefaults::standard().setValue(kShouldSaveDCPFlagKey, chosen == SaveProfile);
        }
        QXError error;
        if (createPresetWithName(name, {}, layer, options, false, {}, &error))
            return true;
        // A taken name is what the sheet's own line says; any other failure is told in full.
        if (error.code() != QXPreset::NameTaken && !error.localizedDescription().isEmpty()) {
            // This code runs inside the sheet's callback, which is how answering() can find it.
            // The refusal text set here is shown by onOk() once false is returned.
            QXPresetCreationWindow* sheet = QXPresetCreationWindow::answering();
            const QString reason = error.localizedDescription();
            if (sheet)
                sheet->setRefusalText(reason);
            QXAlert::beginSheetModalForWindow(sheet ? static_cast<QWidget*>(sheet) : ownerWindowFor(nullptr),
                                              QXSLocalization::localizedStringForKey(kCreateFailedText), reason,
                                              { QXSLocalization::localizedStringForKey(kOKText) });
        }
        return false;
    });
}

void QXPresetHelpers::showPresetCreationWindowFromView(QWidget* sender, quint64 option,
                                                       std::function<bool(const QString&, quint64)> completion)
{
    // The button may be destroyed while the sheet is open, hence the guarded pointer. A sender of
    // another type gives null, and the owner then comes from the active or main window.
    QPointer<QXAbstractButton> button = dynamic_cast<QXAbstractButton*>(sender);
    QWidget* owner = ownerWindowFor(button ? button.data() : nullptr);
    QXPresetCreationWindow::executeForWindow(
        owner, QXSLocalization::localizedStringForKey(kNewPresetNameText),
        QXSLocalization::localizedStringForKey(kUntitledText),
        QXSLocalization::localizedStringForKey(kCreateNewPresetText), option,
        [button, completion](const QString& name, quint64 chosen) {
            if (button)
                button->setPushed(false);
            // Without a completion any name is accepted and the sheet closes.
            return completion ? completion(name, chosen) : true;
        });
}

QString QXPresetHelpers::freePresetName(const QString& name)
{
    if (!QXPresetService::isPresetNameAlreadyTaken(name))
        return name;
    // Counting starts at 2 because the bare name counts as the first: with "Soft" and "Soft 2"
    // taken, the result is "Soft 3". There is no upper limit; the loop ends at the first free
    // name.
    for (int index = 2;; ++index) {
        const QString candidate = kIndexedNameFormat.arg(name).arg(index);
        if (!QXPresetService::isPresetNameAlreadyTaken(candidate))
            return candidate;
    }
}

// Serializes the layer, adds the name and group to the dictionary and hands it to the preset
// service. A null layer returns false and leaves error untouched.
bool QXPresetHelpers::createPresetWithName(const QString& name, const QString& group, const Layer& layer,
                                           const std::optional<QVariantMap>& options, bool addIndexToNameIfNeeded,
                                           const QString& path, QXError* error)
{
    if (!layer)
        return false;
    QVariantMap dictionary = layer->serializeWithOptions(options);
    const QString finalName = addIndexToNameIfNeeded ? freePresetName(name) : name;
    // The file name is made one plain name; the name as typed stays what the preset shows.
    dictionary.insert(QXPreset::kIdentifierKey, QXPreset::identifierForName(finalName));
    // The display name is stored only when making the name a plain file name changed it; otherwise
    // the identifier already shows it as typed.
    if (qxfile::plainFileNameFrom(finalName) != finalName)
        dictionary.insert(QXPreset::kDisplayNameKey, finalName);
    if (!group.isEmpty())
        dictionary.insert(QXPreset::kGroupIdentifierKey, group);
    // An empty path leaves the location to the service.
    const QString uuid = path.isEmpty() ? QXPresetService::createPresetWithDic(dictionary, error)
                                        : QXPresetService::createPresetWithDic(dictionary, path, error);
    // The preset is partial when the options list an adjustment layer whose serialize flag is
    // false or absent. Two entries with true and false make it partial; no list, or an empty one,
    // does not.
    bool partial = false;
    if (options && options->contains(QXIPLayer::kQXPresetAdjustmentLayersKey))
        for (const QVariant& entry : options->value(QXIPLayer::kQXPresetAdjustmentLayersKey).toList())
            if (!entry.toMap().value(QXIPLayer::kQXSerializationOptionsSerializeKey).toBool())
                partial = true;
    // The layer is marked with the new preset only if the preset holds all of it; a partial one
    // would not describe the layer's state.
    if (!partial && !uuid.isEmpty())
        layer->setPresetUUID(uuid);
    return !uuid.isEmpty();
}

// Fills each "%@" in the format: identifier "Black White" with "icon_%@" gives "icon_black_white".
// A format without the placeholder comes back unchanged.
QString QXPresetHelpers::groupImageName(const QXPresetGroup& group, const QString& defaultFormat)
{
    QString identifier = group.identifier().toLower();
    identifier.replace(QLatin1Char(' '), QLatin1Char('_'));
    QString format = defaultFormat;
    return format.replace(QStringLiteral("%@"), identifier);
}

void QXPresetHelpers::setImagesForGroup(const QXPresetGroup& group, QLabel* imageView, const QString& defaultFormat,
                                        const QString& customFormat, double cornerRadius)
{
    if (!imageView)
        return;
    QImage image = bundleImage(groupImageName(group, defaultFormat));
    if (image.isNull()) {
        image = groupFolderImage(group, customFormat + kRetinaImageSuffix);
        // Pack icons drawn at 13:9 fill the view; any other shape keeps the view's scaling.
        if (!image.isNull() && image.height() > 0 && double(image.width()) / double(image.height()) == 13.0 / 9.0)
            imageView->setScaledContents(true);
    }
    // When neither source has an image, an empty pixmap clears what the label showed before.
    imageView->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(qxview::imageWithCornerRadius(image, cornerRadius)));
}

void QXPresetHelpers::setImagesForGroup(const QXPresetGroup& group, QXAbstractButton* button,
                                        const QString& defaultFormat, const QString& customFormat)
{
    if (!button)
        return;
    const QString name = groupImageName(group, defaultFormat);
    QImage normal = bundleImage(name);
    QImage pushed;
    if (!normal.isNull()) {
        pushed = bundleImage(kPushedImageFormat.arg(name));
    } else {
        normal = groupFolderImage(group, customFormat + kRetinaImageSuffix);
        pushed = groupFolderImage(group, customFormat + kPushedRetinaImageSuffix);
    }
    button->setImage(normal.isNull() ? QPixmap() : QPixmap::fromImage(normal));
    // A missing pushed image is set as an empty pixmap, so none is left over from a group shown
    // earlier.
    button->setPushedImage(pushed.isNull() ? QPixmap() : QPixmap::fromImage(pushed));
}
