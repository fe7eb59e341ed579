/*
 * Answers the magnifier's requests from a separate copy of the document's processor. The first
 * overload sees to it that m_lensPreviewProcessor is usable, asking for a copy when it is missing
 * or invalid, and parks the request in m_lensStepAwaitingCopy meanwhile. The second finds the
 * region under the pointer, renders it and composes the lens image. Results pass through the
 * pipette settings on their way to the caller.
 */
#include "Classes/Canvas/Pipette/QXPipetLensImage.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXPipetSettings.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QApplication>

void QXPreviewViewController::getLensImageForPoint(
    const QPointF& screenPoint, const QSize& sampleSize, LensResultCallback resultCallback)
{
    if (!resultCallback)
        return;
    // Only the window the user works in shows a lens.
    if (QApplication::activeWindow() != window()) {
        resultCallback({}, {});
        return;
    }
    // The step reads m_lensPreviewProcessor when it runs, not when it is built, so one that waited
    // for the copy renders with that copy.
    auto step = std::make_shared<std::function<void()>>(
        weakly([screenPoint, sampleSize, resultCallback](QXPreviewViewController& self) {
            self.getLensImageForPoint(screenPoint, sampleSize, self.m_lensPreviewProcessor,
                [weak = QPointer<QXPreviewViewController>(&self), resultCallback](
                    const QImage& image, const QColor& colour) {
                    if (!weak)
                        return;
                    // The colour is stored before the caller hears of it. A point off the image
                    // comes through here too and stores an invalid colour, whereas the
                    // inactive-window answer above leaves the settings alone.
                    if (const auto state = weak->appState())
                        if (const auto settings = state->pipetSettings())
                            settings->setHotSpotColor(colour);
                    resultCallback(image, colour);
                });
        }));
    if (m_lensPreviewProcessor && !m_lensPreviewProcessor->isInvalid()) {
        (*step)();
        return;
    }
    const auto document = m_document.lock();
    const auto processor = document ? document->imageProcessor() : nullptr;
    if (!processor)
        return;
    // Moves that come while the copy is made only replace the step it will run.
    const bool copyRequested = m_lensStepAwaitingCopy != nullptr;
    // A non-null step doubles as the sign that a copy is under way, so it is read before being
    // overwritten. If moves A, B and C arrive during the copy, one copy is requested and only C is
    // run.
    m_lensStepAwaitingCopy = step;
    if (copyRequested)
        return;
    processor->obtainSyncronizedCopy(
        [self = QPointer<QXPreviewViewController>(this)](std::shared_ptr<QXRavxProcessor> copy) {
            if (!self)
                return;
            // Taken out before the copy is checked: a step left behind after a failure would look
            // like a pending request and keep later calls from asking again.
            const auto awaiting = std::move(self->m_lensStepAwaitingCopy);
            self->m_lensStepAwaitingCopy.reset();
            // Without a copy the request goes nowhere; the next one tries again.
            if (!copy)
                return;
            // Has to precede the waiting step, which picks the processor up from the member.
            self->setLensPreviewProcessor(copy);
            if (awaiting && *awaiting)
                (*awaiting)();
        });
}

void QXPreviewViewController::getLensImageForPoint(const QPointF& screenPoint, const QSize& sampleSize,
    const std::shared_ptr<QXRavxProcessor>& processor, LensResultCallback resultCallback)
{
    const auto document = m_document.lock();
    const auto documentProcessor = document ? document->imageProcessor() : nullptr;
    const QRectF sample = imageView()->getRoiForPreviewCenteredAtMouseLocation(screenPoint, sampleSize);
    const QXPipetLensImage::Regions regions = QXPipetLensImage::regionsForSample(
        sample, documentProcessor ? documentProcessor->imageSize() : QSizeF());
    // Tested before the processor, so a point off the image is answered even when the processor is
    // null.
    if (regions.rendered.isEmpty()) {
        if (resultCallback)
            resultCallback({}, {});
        return;
    }
    if (!processor)
        return;
    // One image pixel per lens pixel, in the screen's sRGB: what the canvas shows, and what the
    // white-balance picker reads the centre colour as.
    processor->processImageRect(regions.rendered, regions.rendered.size(), QXImageColorSpaceSRGB, 16, false,
        true,
        [self = QPointer<QXPreviewViewController>(this), regions, resultCallback](
            std::shared_ptr<QXIPImage> rendered, std::shared_ptr<QXIPImage>, std::shared_ptr<QXIPImage>,
            std::optional<QString>, QSizeF, QRectF) {
            // No picture means a newer move superseded this render: its answer follows.
            if (!self || !resultCallback || !rendered)
                return;
            // The render includes the margin around the sample; compose cuts it off, so the centre
            // below is that of the lens, not of the rendered region.
            const QImage lens = QXPipetLensImage::compose(rendered->image(), regions);
            if (lens.isNull())
                return;
            resultCallback(lens, QXPipetLensImage::centreColour(lens));
        });
}
