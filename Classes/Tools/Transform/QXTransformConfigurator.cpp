/*
 * Prepares a document for the transform mode while a transit hold is kept. configure waits for the
 * image if it is still loading, then obtainImageProcessor asks for the layer preview, the
 * background and the mask. Each answer is stored in the transform settings, raises its own flag
 * and calls finishIfNeedConfiguration, which goes on once the three flags are up: it switches
 * histories, ends the overlay, releases the hold and posts the notification. When there is no
 * usable layer or preview, failConfiguration cancels the transit instead.
 */
#include "Classes/Tools/Transform/QXTransformConfigurator.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Settings/QXTransformSettings.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/QXCoreInjectorService.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace {

// Null without a state or when the current window is not a widget; callers then leave out the
// overlay.
QWidget* windowOf(const std::shared_ptr<QXAppStateService>& state)
{
    return state ? qobject_cast<QWidget*>(state->currentWindow.data()) : nullptr;
}

} // namespace

QXTransformConfigurator::~QXTransformConfigurator()
{
    // Dropped before it finished (the mode was left while preparing): the overlay goes with it;
    // the hold, if still held, is given back by its own destructor.
    endProgress();
}

// An identity crop counts as no crop, so the whole canvas is the reference.
QSizeF QXTransformConfigurator::referenceSize(QXRavxProcessor& processor)
{
    const auto crop = processor.cropDescription();
    if (crop && !crop->isIdentity())
        return crop->cropRect().size();
    return processor.canvasSize();
}

QSizeF QXTransformConfigurator::placeholderSize(const QSizeF& reference)
{
    if (reference.isEmpty())
        return QSizeF(0, 0);
    // The 1.0 limits the scale to shrinking. If kLowResMaxSide were 1000, a reference of 4000 ×
    // 2000 would give 1000 × 500, and one of 500 × 250 would stay as it is.
    const double s = std::min({ kLowResMaxSide / reference.width(), kLowResMaxSide / reference.height(), 1.0 });
    return { std::round(reference.width() * s), std::round(reference.height() * s) };
}

QSizeF QXTransformConfigurator::maskRequestSize(const QSizeF& reference)
{
    // An empty reference would divide by zero below.
    if (reference.isEmpty())
        return QSizeF(0, 0);
    // Unlike placeholderSize, this has no limit of 1.0, so a small reference is scaled up: with a
    // side of 1000, 500 × 250 becomes 1000 × 500.
    const double s = std::min(kLowResMaxSide / reference.width(), kLowResMaxSide / reference.height());
    return { std::round(reference.width() * s), std::round(reference.height() * s) };
}

void QXTransformConfigurator::endProgress()
{
    // Clearing the flag while reading it pairs one end with one begin, although the destructor,
    // the failure path and the finish all come through here.
    if (!std::exchange(m_progressShown, false))
        return;
    const auto document = m_mainModel.lock();
    if (QWidget* window = windowOf(document ? document->appState() : nullptr))
        QXProgress::endProgressForWindow(window);
}

void QXTransformConfigurator::configure(std::unique_ptr<QXTransitHold> hold)
{
    // Stored before the first check, so that failConfiguration can release it on the early exits
    // too.
    m_hold = std::move(hold);
    const auto document = m_mainModel.lock();
    const auto processor = document ? document->imageProcessor() : nullptr;
    if (!processor) {
        failConfiguration();
        return;
    }
    // Without a window the flag stays false, and endProgress will not end an overlay that was not
    // begun here.
    if (QWidget* window = windowOf(document->appState())) {
        QXProgress::beginProgressForWindow(window, QXSLocalization::localizedStringForKey(kPreparingTitleKey));
        m_progressShown = true;
    }
    // An image that is already loaded gives no further notification to wait for, so the work
    // starts at once.
    if (processor->isLoaded()) {
        obtainImageProcessor();
        return;
    }
    const std::weak_ptr<int> alive = m_alive;
    m_didLoadObserver
        = QXNotificationObserver(QXRavxProcessor::kQXImageProcessorImageDidLoad, processor.get(),
            whileAlive(alive, [this](const auto&, const QXNotification&) { imageProcessorDidLoad(); }));
}

void QXTransformConfigurator::imageProcessorDidLoad()
{
    // The wait is for one load. If the observer stayed, a later load would run the whole
    // preparation again.
    m_didLoadObserver.reset();
    obtainImageProcessor();
}

// Ends a preparation that cannot go on. The overlay is ended first, then the transit is cancelled
// while the hold is still in place, and the hold is released last. A missing document, state or
// hold just skips its own step.
void QXTransformConfigurator::failConfiguration()
{
    QXLOG(QStringLiteral("No layer to transform: the mode is not entered."));
    endProgress();
    const auto document = m_mainModel.lock();
    if (const auto state = document ? document->appState() : nullptr)
        state->transitCancel();
    if (m_hold)
        m_hold->release();
}

void QXTransformConfigurator::obtainImageProcessor()
{
    const auto document = m_mainModel.lock();
    const auto processor = document ? document->imageProcessor() : nullptr;
    const auto state = document ? document->appState() : nullptr;
    if (!processor || !state) {
        failConfiguration();
        return;
    }
    QXTransformSettings& settings = state->transformSettings();
    const std::shared_ptr<QXIPLayer> layer = processor->getLastTextureLayer();
    // The layer is replaced and the old pictures are cleared before the layer is checked, so a
    // failed start leaves no pictures from an earlier session in the settings.
    settings.setTransformLayer(layer);
    settings.setPreviewProcessor(nullptr);
    settings.setPreviewImage(nullptr);
    settings.setBackgroundImage(nullptr);
    settings.setMaskImage(nullptr);
    // The flags go down together with the pictures, because finishIfNeedConfiguration looks at the
    // flags alone.
    m_previewObtained = m_backgroundObtained = m_maskObtained = false;
    // The processor answers nothing for a missing or adjustment layer: without this the
    // overlay and the hold would stay forever.
    if (!layer || layer->isAdjustmentLayer()) {
        failConfiguration();
        return;
    }
    const QSizeF reference = referenceSize(*processor);
    // The answers may come after this object or the document has gone. The callbacks hold both
    // weakly and touch this only after the token has been locked.
    const std::weak_ptr<int> alive = m_alive;
    const std::weak_ptr<QXMainModelProtocol> weakDocument = document;
    processor->obtainImageLayerPreviewAndBackgroundProcessors(
        [this, alive, weakDocument, layer, reference](std::shared_ptr<QXRavxProcessor> preview,
                                                      std::shared_ptr<QXRavxProcessor> background) {
            const auto document = weakDocument.lock();
            // Nothing has to be undone on this exit: if the configurator is gone, its destructor
            // has already ended the overlay.
            if (!alive.lock() || !document || !document->appState())
                return;
            // Without a preview there is nothing to move, so the mode is given up. A missing
            // background is accepted and replaced by a grey picture further down.
            if (!preview) {
                failConfiguration();
                return;
            }
            // Their pictures are what the canvas shows while the frame moves: sampled from the
            // full resolution (their size is bounded already), or the canvas shows them blurred.
            preview->setLowResMode(false);
            if (background)
                background->setLowResMode(false);
            QXTransformSettings& settings = document->appState()->transformSettings();
            settings.setPreviewProcessor(preview);
            preview->processLowResAndClampResultWithCompletionHandler(
                [this, alive, weakDocument](std::shared_ptr<QXIPImage> image, auto&&...) {
                    const auto document = weakDocument.lock();
                    if (!alive.lock() || !document || !document->appState())
                        return;
                    document->appState()->transformSettings().setPreviewImage(image);
                    // The flag records that an answer came, not that it holds a picture; a null
                    // image counts too, or the overlay would stay.
                    m_previewObtained = true;
                    finishIfNeedConfiguration();
                });

            // The member keeps the background processor alive after this callback returns. The
            // preview processor is kept by the settings.
            m_backgroundProc = background;
            const auto backgroundDone = [this, alive, weakDocument, reference](std::shared_ptr<QXIPImage> image, auto&&...) {
                const auto document = weakDocument.lock();
                if (!alive.lock() || !document || !document->appState())
                    return;
                std::shared_ptr<QXImageProtocol> picture = image;
                if (!picture) {
                    const QSizeF size = placeholderSize(reference);
                    // placeholderSize gives 0 × 0 for an empty reference, and a QImage of that
                    // size would be null, so each side is at least 1.
                    QImage grey(std::max(1, int(size.width())), std::max(1, int(size.height())), QImage::Format_RGB32);
                    grey.fill(QColor::fromRgbF(kPlaceholderWhite, kPlaceholderWhite, kPlaceholderWhite, 1));
                    // The settings take the picture as a QXImageProtocol, so the injector wraps
                    // the plain QImage in an instance of that protocol.
                    picture = QXInjectorService::shared().makeInstanceByProtocol<QXImageProtocol>(
                        QVariantMap { { QXCoreInjectorService::kNSImageKey, grey } });
                }
                document->appState()->transformSettings().setBackgroundImage(picture);
                m_backgroundObtained = true;
                finishIfNeedConfiguration();
            };
            // Without a background processor the handler is called directly with a null image. It
            // then makes the grey placeholder and raises the flag like a normal answer.
            if (background)
                background->processLowResAndClampResultWithCompletionHandler(backgroundDone);
            else
                backgroundDone(nullptr, nullptr, nullptr, std::nullopt, QSizeF(), QRectF());

            // The mask covers the same reference area as the placeholder. It is requested last, so
            // even if answers arrive at once, the three flags cannot be up before the three
            // requests have been made.
            layer->obtainMaskPreviewAtRoi(
                QRectF(QPointF(0, 0), reference), maskRequestSize(reference),
                [this, alive, weakDocument](std::shared_ptr<QXIPImage> mask, auto&&...) {
                    const auto document = weakDocument.lock();
                    if (!alive.lock() || !document || !document->appState())
                        return;
                    document->appState()->transformSettings().setMaskImage(mask);
                    m_maskObtained = true;
                    finishIfNeedConfiguration();
                },
                false);
        },
        layer);
}

void QXTransformConfigurator::finishIfNeedConfiguration()
{
    // The answers may come in any order. Each one calls this method, and the calls before the last
    // return here.
    if (!m_previewObtained || !m_backgroundObtained || !m_maskObtained)
        return;
    const auto document = m_mainModel.lock();
    const auto processor = document ? document->imageProcessor() : nullptr;
    const auto state = document ? document->appState() : nullptr;
    if (!processor || !state)
        return;
    // The document's usual history enters its temporary mode and registers the apply step before
    // another manager takes over below.
    if (const auto history = document->historyManager()) {
        history->startTemporaryHistoryMode();
        history->registerHistoryWithActionName(kApplyStepName);
    }
    // The new manager is set up first and then given to both the document and the processor, so
    // the two work with the same history. If none is made, both keep the one they had.
    if (const auto own = document->newHistoryManager()) {
        own->setShowProgressByDefault(false);
        own->setFirstHistoryStepName(QXSLocalization::localizedStringForKey(kModeEnteredStepName));
        document->setAlternateHistoryManager(own);
        processor->setHistoryManager(own);
    }
    endProgress();
    // Released after the pictures and histories are in place, so whatever waits on the hold finds
    // the settings filled.
    if (m_hold)
        m_hold->release();
    // Posted last: an observer may read the settings at once and finds the overlay ended and the
    // hold released.
    QXNotificationCenter::defaultCenter().post(QXTransformSettings::kQXTransformModeConfigurationDidFinish,
                                               &state->transformSettings());
}
