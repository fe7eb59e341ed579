/*
 * Turns an export request into a finished image and hands it to the request's completion. A
 * request first settles its size, sharpening and processor state, and a difference from the
 * previous request drops the kept image. What follows is a conversion of the kept image, a direct
 * render of a processor the caller passed, or a render of a copy obtained from the document's
 * processor. These paths meet in finishGenerateImageForExportSilently, which fixes the image to
 * deliver and, unless the request is silent, closes the progress overlay before
 * didEndExportHandler runs the completion. Callbacks hold a weak reference to m_alive, so late
 * ones do not touch a destroyed service.
 */
#include "Classes/Export/QXExportService.h"

#include "Classes/Export/QXExportToFile.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXProperClass.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXDispatch.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"
#include "ravx/io/Orientation.h"

#include <QWidget>

#include <mutex>

QXExportService::~QXExportService()
{
    *m_alive = false;
}

void QXExportService::registerWithLocator()
{
    // The once flag makes repeated calls harmless: the class, the service entry and the factory
    // are registered a single time per process.
    static std::once_flag once;
    std::call_once(once, [] {
        QXProperClass::registerClass<QXExportService, QXExportServiceProtocol>(QStringLiteral("QXExportService"));
        QXInjectorService::shared().addEntry<QXExportServiceProtocol>(QXInjectorService::Table::Service,
                                                                      QStringLiteral("QXExportService"));
        // The document's export-to-file road goes through the export sheet and writer.
        QXInjectorService::shared().registerFactory<QXExportToFileProtocol>(
            [] { return std::make_shared<QXExportToFile>(); });
    });
}

// Gives null when the model is gone, has no app state, or its current window is not a QWidget.
QWidget* QXExportService::currentWindow() const
{
    const auto model = m_mainModel.lock();
    const auto state = model ? model->appState() : nullptr;
    return state ? qobject_cast<QWidget*>(state->currentWindow.data()) : nullptr;
}

void QXExportService::setExportImage(const QImage& image)
{
    // The old observer goes first, so a null image leaves nothing observed. A new image watches
    // the document's processor, even when it was rendered from one the caller passed.
    m_stateObserver = QXNotificationObserver();
    m_exportImage = image;
    if (image.isNull())
        return;
    const auto model = m_mainModel.lock();
    const auto processor = model ? model->imageProcessor() : nullptr;
    if (!processor)
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_stateObserver
        = QXNotificationObserver(QXRavxProcessor::kQXImageProcessorStateDidChange, processor.get(),
            whileAlive(alive, [this](const auto&, const QXNotification&) { setExportImage(QImage()); }));
}

void QXExportService::setNewSize(QSizeF size)
{
    // The kept image carries no record of the requested size, so m_newSize stands for it and must
    // change together with it. QSizeF compares with a small tolerance, so rounding noise does not
    // force a new render.
    if (size != m_newSize)
        setExportImage(QImage());
    m_newSize = size;
}

void QXExportService::setSharpenLevel(unsigned level)
{
    if (level != m_sharpenLevel)
        setExportImage(QImage());
    m_sharpenLevel = level;
}

void QXExportService::generateImageForExport(Completion completion, QSizeF newSize, QXImageColorSpace colorSpace,
                                             int depth)
{
    // Asks for sharpening level 0, so a kept image made at another level is dropped by this call.
    generateImageForExport(std::move(completion), newSize, colorSpace, depth, 0, false, nullptr);
}

void QXExportService::generateImageForExport(Completion completion, QSizeF newSize, QXImageColorSpace colorSpace,
                                             int depth, unsigned sharpenLevel,
                                             const std::shared_ptr<QXRavxProcessor>& imageProcessor)
{
    generateImageForExport(std::move(completion), newSize, colorSpace, depth, sharpenLevel, false, imageProcessor);
}

void QXExportService::generateImageForExport(Completion completion, QSizeF newSize, QXImageColorSpace colorSpace,
                                             int depth, unsigned sharpenLevel, bool silent,
                                             const std::shared_ptr<QXRavxProcessor>& imageProcessor)
{
    const auto model = m_mainModel.lock();
    const auto documentProcessor = model ? model->imageProcessor() : nullptr;
    const auto source = imageProcessor ? imageProcessor : documentProcessor;
    // An empty size asks for the image's own size.
    if (newSize.isEmpty() && source)
        newSize = source->imageSize();
    setSharpenLevel(sharpenLevel);
    setNewSize(newSize);
    // The orientation belongs in the key because render applies it to the result: turning the
    // picture gives a different string and so a new render.
    const QString state = source ? source->stateIDWithCropInfo(true) + QStringLiteral(":%1").arg(source->orientation())
                                 : QString();
    if (state != m_exportImageState)
        setExportImage(QImage());
    m_exportImageState = state;
    m_processCallback = std::move(completion);
    if (!silent)
        QXProgress::beginProgressForWindow(currentWindow(),
                                           QXSLocalization::localizedStringForKey(QStringLiteral("Processing...")));

    if (!m_exportImage.isNull()) {
        // m_depth and m_colorSpace still describe the previous request here. Going from 8 to 16
        // bits at the same size converts the kept image and leaves m_renderCount unchanged.
        if (m_depth != depth || m_colorSpace != colorSpace)
            setExportImage(QXImageUtils::cgImageFromCGImage(m_exportImage, m_newSize.toSize(), int(colorSpace), depth));
        finishGenerateImageForExportSilently(silent);
    } else if (imageProcessor) {
        render(imageProcessor, newSize, colorSpace, depth, silent);
    } else if (documentProcessor) {
        requestCopy(documentProcessor, newSize, colorSpace, depth, silent, 0);
    } else {
        // With no processor at all the request still completes, with a null image.
        setExportImage(QImage());
        finishGenerateImageForExportSilently(silent);
    }
    // Stored after the branches, since storing them earlier would make the comparison above see
    // equal values and skip the conversion.
    m_depth = depth;
    m_colorSpace = colorSpace;
}

void QXExportService::requestCopy(const std::shared_ptr<QXRavxProcessor>& source, QSizeF newSize,
                                  QXImageColorSpace colorSpace, int depth, bool silent, int attempt)
{
    std::weak_ptr<bool> alive = m_alive;
    // Held weakly so that waiting between attempts does not keep the processor alive.
    std::weak_ptr<QXRavxProcessor> weakSource = source;
    source->obtainSyncronizedCopyForExport([this, alive, weakSource, newSize, colorSpace, depth, silent,
                                            attempt](std::shared_ptr<QXRavxProcessor> copy) {
        if (!alive.lock())
            return;
        if (copy) {
            render(copy, newSize, colorSpace, depth, silent);
            return;
        }
        // A processor still settling after a load may not pair yet: ask again a few times.
        if (attempt < kCopyAttempts) {
            // Attempts count from 0, so with kCopyAttempts at 20 there are up to 21 requests, with
            // 20 waits of 50 ms between them, about one second in all. After the last one the
            // completion gets a null image.
            qxdispatch::afterMs(kCopyRetryMs, [this, alive, weakSource, newSize, colorSpace, depth, silent, attempt] {
                const auto source = weakSource.lock();
                if (alive.lock() && source)
                    requestCopy(source, newSize, colorSpace, depth, silent, attempt + 1);
            });
            return;
        }
        setExportImage(QImage());
        finishGenerateImageForExportSilently(silent);
    });
}

void QXExportService::render(const std::shared_ptr<QXRavxProcessor>& copy, QSizeF requested,
                             QXImageColorSpace colorSpace, int depth, bool silent)
{
    m_exportProcessor = copy;
    ++m_renderCount;
    const QSizeF imageSize = copy->imageSize();
    // One larger side is enough. For a 6000 x 4000 image, a 9000 x 6000 request renders at 6000 x
    // 4000 and is resized later, while 3000 x 2000 is rendered at that size directly.
    const bool enlargement = requested.width() > imageSize.width() || requested.height() > imageSize.height();
    // The engine never renders more pixels than the image has; an enlargement is scaled afterwards.
    QSizeF renderSize = enlargement ? imageSize : requested;
    std::weak_ptr<bool> alive = m_alive;
    copy->processFullSizeImageWithColorspace(colorSpace, renderSize, depth, true, true, true, true, true,
        whileAlive(alive,
            [this, copy, requested, enlargement, silent](
                const auto&, std::shared_ptr<QXIPImage> image, auto, auto, auto, auto, auto) {
                // Renders are of the picture as stored: the user's turn and flip are applied here.
                QImage result;
                // A failed render leaves the result null and still goes through the finish below,
                // so the overlay closes and the completion runs.
                if (image) {
                    const auto shown = QXIPImage::imageByApplyingOrientation(image, copy->orientation());
                    // The resize comes after the turn, so the requested sides must turn too: 9000
                    // x 6000 becomes 6000 x 9000 for an orientation that swaps sides.
                    const bool swaps = ravx::orientationSwapsSides(int(copy->orientation()));
                    result = enlargement ? shown->resize(swaps ? requested.transposed() : requested)
                                         : shown->image();
                }
                // Must precede the finish, which takes its image from m_exportImage.
                setExportImage(result);
                finishGenerateImageForExportSilently(silent);
                copy->clearMemory();
                m_exportProcessor.reset();
            }));
}

void QXExportService::finishGenerateImageForExportSilently(bool silent)
{
    // What this request made is what it hands over, even if an edit drops the kept copy meanwhile.
    m_handOverImage = m_exportImage;
    // A silent request runs its completion inside this call, before control returns to the caller.
    if (silent) {
        didEndExportHandler();
        return;
    }
    QWidget* window = currentWindow();
    std::weak_ptr<bool> alive = m_alive;
    // The hand-over always waits for a later turn, even when the overlay ends at once.
    auto pending = std::make_shared<bool>(true);
    // Registered before endProgressForWindow, because the notification may arrive during that
    // call. The shared flag lets the first notification through and ignores repeats, so one
    // request is not handed over twice.
    m_endProgressObserver = QXNotificationObserver(QXProgress::QXProgressEndProgressForWindow, window,
                                                   [this, alive, pending](const QXNotification&) {
                                                       if (!std::exchange(*pending, false))
                                                           return;
                                                       qxdispatch::asyncMain(whileAlive(alive,
                                                           [this](const auto&) { didEndExportHandler(); }));
                                                   });
    QXProgress::endProgressForWindow(window);
}

void QXExportService::didEndExportHandler()
{
    m_endProgressObserver = QXNotificationObserver();
    if (const auto model = m_mainModel.lock())
        model->didFinishSaveImage();
    // The callback is moved out and the member cleared before the call, so a completion that
    // starts another export can store its own callback without it being overwritten. The exchange
    // likewise releases the service's hold on the image before the completion runs.
    if (Completion completion = std::move(m_processCallback)) {
        m_processCallback = nullptr;
        completion(std::exchange(m_handOverImage, QImage()));
    }
}
