/*
 * Swaps the canvas over to the tool's working processor and hands the transit hold to a
 * configurator made for this entry. preEscape drops that configurator, gives the canvas the
 * document's own processor and passes its hold to releaseAfterCroppedBackground. The before/after
 * labels are hidden on entry, hidden again when the compare view is about to show, and restored on
 * leaving.
 */
#include "Classes/Canvas/Modes/Tools/QXDenoiseCanvasMode.h"

#include "Classes/Canvas/Compare/QXSCompareViewController.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Canvas/Tools/QXToolConfiguratorProtocol.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

void QXDenoiseCanvasMode::preEnter(quint64, std::unique_ptr<QXTransitHold> hold)
{
    const auto state = appState();
    if (!state || !document())
        return;
    canvas().compareViewController()->setBeforeAfterLabelsVisible(false);
    canvas().compareViewController()->resetSplitFactor();
    state->shouldFitReconfiguredImageToScreen = false;
    imageView()->setMode(QXImageViewModeNormal);
    useStateWorkingProcessor();
    m_configurator = makeTool<QXDenoiseConfiguratorProtocol>();
    // The hold moves into the configurator. If none was made, the hold is destroyed when this
    // function returns.
    if (m_configurator)
        m_configurator->configure(std::move(hold));
}

void QXDenoiseCanvasMode::preEscape(quint64, std::shared_ptr<QXTransitHold> hold)
{
    m_configurator.reset();
    canvas().compareViewController()->setBeforeAfterLabelsVisible(true);
    const auto model = document();
    // A missing document leaves the canvas with a null working processor.
    canvas().setWorkingProcessor(model ? model->imageProcessor() : nullptr);
    releaseAfterCroppedBackground(std::move(hold));
}

void QXDenoiseCanvasMode::reset()
{
    m_configurator.reset();
}

void QXDenoiseCanvasMode::compareWillShow()
{
    canvas().compareViewController()->setBeforeAfterLabelsVisible(false);
}
