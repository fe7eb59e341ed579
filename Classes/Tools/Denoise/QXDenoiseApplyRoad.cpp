#include "Classes/Tools/Denoise/QXDenoiseApplyRoad.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Tools/Denoise/QXDenoiseConfigurator.h"
#include "Classes/Tools/Denoise/QXDenoiseModeViewController.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXUUID.h"
#include "Platform/UI/QXAlert.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

namespace {

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

QWidget* windowOf(const std::shared_ptr<QXAppStateService>& state)
{
    return state ? qobject_cast<QWidget*>(state->currentWindow.data()) : nullptr;
}

// The history's own copy of the texture, made where only the history reads it: a plain write,
// without the flush to the disk (200 MB for 24 MP) a save makes.
bool writePrivateFile(const QString& path, const std::optional<QByteArray>& bytes)
{
    QFile file(path);
    if (!bytes || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool whole = file.write(*bytes) == bytes->size() && file.flush();
    file.close();
    return whole && file.error() == QFileDevice::NoError;
}

} // namespace

QXDenoiseApplyRoad::QXDenoiseApplyRoad(const std::shared_ptr<QXMainModelProtocol>& document, std::unique_ptr<QXTransitHold> hold)
    : m_document(document)
    , m_appState(document ? document->appState() : nullptr)
    , m_hold(std::move(hold))
{
}

QXDenoiseApplyRoad::~QXDenoiseApplyRoad() = default;

void QXDenoiseApplyRoad::start(const std::shared_ptr<QXMainModelProtocol>& document, std::unique_ptr<QXTransitHold> hold)
{
    const auto state = document ? document->appState() : nullptr;
    if (!state)
        return;
    auto road = std::make_shared<QXDenoiseApplyRoad>(document, std::move(hold));
    road->m_working = std::dynamic_pointer_cast<QXRavxProcessor>(state->workingProcessor());
    if (QWidget* window = windowOf(state))
        QXProgress::beginProgressForWindow(window, localized(QXDenoiseModeViewController::kDenoisingTitleKey));
    state->setCompareEnabled(false);
    state->zoomWithType(QXDenoiseConfigurator::kZoomTypeFit);

    road->m_alternateHistory = document->alternateHistoryManager();
    document->setAlternateHistoryManager(nullptr);
    const auto history = document->historyManager();
    road->m_history = history;
    if (history) {
        // A trial stretch around the step, so that a failure can take it back whole.
        road->m_ownTrial = !history->temporaryHistoryMode();
        if (road->m_ownTrial)
            history->startTemporaryHistoryMode();
        history->registerHistoryWithActionName(QXDenoiseModeViewController::kDenoiseApplyActionName);
        history->setDisableHistoryRegistration(true);
        road->m_blocked = true;
    }
    // The progress shows before the render takes the processing queue.
    qxdispatch::asyncMain([road] { road->render(); });
}

void QXDenoiseApplyRoad::render()
{
    if (!m_working || m_document.expired()) {
        fail();
        return;
    }
    auto self = shared_from_this();
    m_working->processFullSizeImageWithColorspace(QXImageColorSpaceUnspecified, 16,
        [self](std::shared_ptr<QXIPImage> image, std::shared_ptr<QXIPImage>, std::shared_ptr<QXIPImage>,
               std::optional<QString>, QSizeF, QRectF) { self->rendered(image); });
}

void QXDenoiseApplyRoad::rendered(const std::shared_ptr<QXIPImage>& image)
{
    const auto document = m_document.lock();
    const auto processor = document ? document->imageProcessor() : nullptr;
    const auto pixels = image ? image->imageData() : nullptr;
    if (!processor || !pixels || pixels->isEmpty()) {
        fail();
        return;
    }
    // Private to this user (0700) and named afresh, so no other account reads or plants the file.
    // Without a usable temporary location Qt would fall back to the working directory: refused.
    const QString location = QDir::tempPath();
    if (location.isEmpty() || !QFileInfo(location).isDir()) {
        fail();
        return;
    }
    m_folder = std::make_unique<QTemporaryDir>(QDir(location).filePath(QStringLiteral("zevrane-denoise-XXXXXX")));
    if (!m_folder->isValid()) {
        fail();
        return;
    }
    QFile::setPermissions(m_folder->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The texture's path, never written: the history makes the file in its cache.
    const QString path = QDir(m_folder->path()).filePath(qxNewUUIDString());
    const auto active = std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer());
    const qsizetype at = active ? processor->indexOfLayer(active) : -1;
    const auto layer = processor->createLayerAtIndex(quint64(at < 0 ? processor->layers().size() : at + 1));
    if (!layer) {
        fail();
        return;
    }
    m_layer = layer;
    auto self = shared_from_this();
    // The file is what the history keeps and the project stores, its 16-bit picture and TIFF
    // made off the user's wait; the layer takes the rendered pixels themselves.
    const auto writeFile = [image](const QString& target) {
        return writePrivateFile(target, QXImageDestination::encode(image->image(), QXImageDestination::TypeTIFF, {}));
    };
    layer->setTextureFromImage(path, QXIPLayer::imageWithData(pixels), writeFile, true, false,
                               [self](bool success, int) { self->textureLoaded(success); });
}

void QXDenoiseApplyRoad::textureLoaded(bool success)
{
    const auto document = m_document.lock();
    const auto processor = document ? document->imageProcessor() : nullptr;
    const auto layer = m_layer.lock();
    if (!success || !processor || !layer || processor->indexOfLayer(layer) < 0) {
        fail();
        return;
    }
    // Under a crop the texture covers the cropped picture: placing it again fits it there,
    // unturned, as it was rendered from the picture the canvas holds.
    if (const auto crop = processor->cropDescription(); crop && !crop->isIdentity())
        layer->setTextureScaleMode(1, true, false);
    m_folder.reset();
    layer->setName(localized(QXDenoiseModeViewController::kDenoiseLayerNameKey));
    const auto state = m_appState.lock();
    if (state)
        state->setWorkingProcessor(nullptr);
    processor->setActiveLayer(layer);
    const auto history = m_history.lock();
    if (history && m_blocked) {
        history->setDisableHistoryRegistration(false);
        m_blocked = false;
    }
    if (history && m_ownTrial)
        history->applyTemporaryHistory();
    m_alternateHistory.reset();
    if (m_hold)
        m_hold->release();
    endProgress();
}

void QXDenoiseApplyRoad::fail()
{
    const auto document = m_document.lock();
    const auto state = m_appState.lock();
    const auto history = m_history.lock();
    if (history && m_blocked) {
        history->setDisableHistoryRegistration(false);
        m_blocked = false;
    }
    // The step and anything made under it (an empty layer) go back.
    if (history && m_ownTrial)
        history->cancelTemporaryHistory();
    endProgress();
    m_folder.reset();
    // Still in denoise mode, with the working copy and its own history, compare on again.
    if (document && m_alternateHistory)
        document->setAlternateHistoryManager(m_alternateHistory);
    if (state) {
        state->setCompareEnabled(true);
        if (QWidget* window = windowOf(state))
            QXAlert::beginSheetModalForWindow(window, localized(QXDenoiseModeViewController::kApplyFailedTitleKey),
                                              localized(QXDenoiseModeViewController::kApplyFailedMessageKey),
                                              { localized(QStringLiteral("OK")) });
        state->transitCancel();
    }
    if (m_hold)
        m_hold->release();
}

void QXDenoiseApplyRoad::endProgress()
{
    if (QWidget* window = windowOf(m_appState.lock()))
        QXProgress::endProgressForWindow(window);
}
