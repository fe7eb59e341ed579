#include "tests/AppCanvas/PreviewTestSupport.h"

#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Service/Models/QXZevDebugModel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Effects/QXImageEffectID.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "tests/common/TestSupport.h"
#include "ravx/processor/ImageLayer.h"

using namespace previewtest;

namespace {

void postChange(const std::shared_ptr<QXRavxProcessor>& processor, const QVariantMap& info)
{
    QXNotificationCenter::defaultCenter().post(QXRavxProcessor::kQXImageProcessorStateDidChange, processor.get(), info);
}

} // namespace

// Which road a change takes: a low-resolution pass first (then the full pass after its
// answer), or the full pass at once; which ones clear the engine's memory and which render
// the low-resolution pass in quick mode.
TEST_F(PreviewTest, EachChangeTakesItsRoad)
{
    openDocument();
    const auto processor = document->imageProcessor();
    const QString lens = QXImageEffectID::lensCorrection();
    struct Case {
        const char* name;
        QVariantMap info;
        double zoomPercent; // 0: fitted
        bool lowRes, fullAtOnce, clearsMemory, quick;
    } cases[] = {
        { "slider", { { kQXChangeTypeStateInfoKey, kQXParameterStateInfoType } }, 0, true, false, false, false },
        { "magnified 3.5 times or more", { { kQXChangeTypeStateInfoKey, kQXParameterStateInfoType } }, 600, false, true, false,
          false },
        { "layer enable", { { kQXChangeTypeStateInfoKey, kQXImageLayerEnableStateDidChange } }, 0, false, true, true, false },
        { "layer list", { { kQXChangeTypeStateInfoKey, kQXImageProcessorLayersListDidChange } }, 0, true, false, true, false },
        { "lens distortion",
          { { kQXChangeTypeStateInfoKey, kQXParameterStateInfoType }, { kQXEffectIDUserInfoKey, lens }, { kQXParameterIDKey, "Distortion" } },
          0, true, false, true, true },
        { "vignette",
          { { kQXChangeTypeStateInfoKey, kQXParameterStateInfoType }, { kQXEffectIDUserInfoKey, lens }, { kQXParameterIDKey, "Vignette" } },
          0, true, false, false, false },
        { "vignette midpoint",
          { { kQXChangeTypeStateInfoKey, kQXParameterStateInfoType },
            { kQXEffectIDUserInfoKey, lens },
            { kQXParameterIDKey, "Vignette Midpoint" } },
          0, true, false, false, false },
        { "a change outside the list", { { kQXChangeTypeStateInfoKey, kQXLayerMaskSettingsDidChange } }, 0, false, true, false, false },
        { "asks to skip the low-resolution pass",
          { { kQXChangeTypeStateInfoKey, kQXParameterStateInfoType }, { kQXParameterSkipUpdateLowResKey, true } }, 0, false, true,
          false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.zoomPercent > 0)
            controller->imageView()->zoomToPercentage(c.zoomPercent);
        else
            controller->imageView()->fitToScreenAnimated(false);
        step(1.2); // the region refresh and the backgrounds of the zoom
        ASSERT_EQ(controller->imageView()->croppedImageLayerSizeScale() >= 3.5, c.zoomPercent > 0);
        const auto before = controller->counters();
        postChange(processor, c.info);
        settle();
        clock.advance(0); // the zero-delay memory clearing
        const auto after = controller->counters();
        EXPECT_EQ(after.lowResRequests > before.lowResRequests, c.lowRes);
        EXPECT_EQ(after.fullRequests - before.fullRequests, c.fullAtOnce ? 1u : 0u);
        EXPECT_EQ(after.clearMemory > before.clearMemory, c.clearsMemory);
        if (c.lowRes) {
            ASSERT_TRUE(controller->lowResPreviewProcessor());
            EXPECT_EQ(controller->lowResPreviewProcessor()->isQuickPreviewMode(), c.quick);
            EXPECT_TRUE(controller->lowResPreviewProcessor()->isLowResMode());
            step(0.2); // the full pass of this change
            EXPECT_EQ(controller->counters().fullRequests, after.fullRequests + 1);
        } else if (!c.lowRes && !c.zoomPercent && c.fullAtOnce && c.info.value(kQXChangeTypeStateInfoKey) != kQXImageLayerEnableStateDidChange) {
            EXPECT_FALSE(controller->lowResPreviewProcessor()) << "the direct road drops the copies";
        }
    }
}

// Denoise and a switched-off low-resolution setting refresh at full quality at once; transform
// mode refreshes itself.
TEST_F(PreviewTest, DenoiseLowResOffAndTransformModes)
{
    openDocument();
    const auto processor = document->imageProcessor();
    const QVariantMap slider { { kQXChangeTypeStateInfoKey, kQXParameterStateInfoType } };
    auto countsOf = [&](const std::function<void()>& setUp) {
        setUp();
        const auto before = controller->counters();
        postChange(processor, slider);
        settle();
        const auto after = controller->counters();
        return std::pair<quint64, quint64>(after.lowResRequests - before.lowResRequests, after.fullRequests - before.fullRequests);
    };
    EXPECT_EQ(countsOf([&] { controller->setSegmentMode(QXModeDenoise); }), std::make_pair(0ull, 1ull));
    EXPECT_EQ(countsOf([&] {
                  controller->setSegmentMode(0);
                  document->appState()->debugModel().setEnableLowRes(false);
              }),
              std::make_pair(0ull, 1ull));
    document->appState()->debugModel().setEnableLowRes(true);
    EXPECT_EQ(countsOf([&] { controller->setSegmentMode(QXModeTransform); }), std::make_pair(0ull, 0ull));
}

// Answers that no longer fit are never shown: an older geometry, an older pass (a late
// low-resolution answer after the full pass), another processor, another document.
// A large JPEG opens on a quick first stage; its full decode waits until the canvas has shown
// that first picture, so the two do not share the cores, and then completes it.
TEST_F(PreviewTest, TheFullDecodeOfAnOpenWaitsForTheFirstPicture)
{
    const auto sourceOf = [this]() -> std::shared_ptr<ravx::ImageSource> {
        const auto initial = document ? document->imageProcessor()->initialLayer() : nullptr;
        const auto image = initial ? std::dynamic_pointer_cast<ravx::ImageLayer>(initial->cppLayer()) : nullptr;
        return image && image->getSourceImage() ? image->getSourceImage()->source() : nullptr;
    };
    int shown = 0;
    bool heldAtFirst = false, fullAtFirst = true;
    previewShownDuringOpen = [&](bool) {
        if (shown++ > 0)
            return;
        const auto source = sourceOf();
        heldAtFirst = source && source->hasHeldCompletion();
        fullAtFirst = source && source->getLoadState() == ravx::ImageLoadStateFull;
    };
    openDocument(4800, 64);
    ASSERT_GE(shown, 1);
    EXPECT_TRUE(heldAtFirst) << "the full decode waited for the first picture";
    EXPECT_FALSE(fullAtFirst);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sourceOf()->getLoadState() == ravx::ImageLoadStateFull; }, 15000));
    EXPECT_FALSE(sourceOf()->hasHeldCompletion());
    EXPECT_EQ(document->imageProcessor()->imageSize(), QSizeF(4800, 64));
}

TEST_F(PreviewTest, StaleAnswersAreDropped)
{
    openDocument();
    const auto parameter = exposure()->parameters().first();
    parameter->setValue(0.3);
    step(0.3);
    ASSERT_TRUE(controller->lowResPreviewProcessor()) << "the slider's copy";
    // Transform mode leaves state changes alone, so only the requests below render; each new
    // value has no cached answer, so every answer comes after the calls that follow it.
    controller->setSegmentMode(QXModeTransform);
    double value = 0.3;
    auto fresh = [&] {
        parameter->setValue(value += 0.1);
        settle();
    };

    fresh();
    auto before = controller->counters();
    controller->updatePreview();
    const QRectF region = controller->imageView()->croppedImageRegion();
    controller->imageView()->zoomToPercentage(1200);
    ASSERT_NE(controller->imageView()->croppedImageRegion(), region);
    settle();
    EXPECT_EQ(controller->counters().dropped, before.dropped + 1) << "old geometry";
    EXPECT_EQ(controller->counters().fullShown, before.fullShown);
    controller->imageView()->fitToScreenAnimated(false);

    fresh();
    before = controller->counters();
    controller->updateLowResPreview();
    controller->updatePreview();
    settle();
    EXPECT_EQ(controller->counters().lowResShown, before.lowResShown) << "a low-resolution answer after the full pass";
    EXPECT_EQ(controller->counters().fullShown, before.fullShown + 1);
    EXPECT_FALSE(controller->isLowResPreview());

    std::shared_ptr<QXRavxProcessor> other;
    document->imageProcessor()->obtainSyncronizedCopy([&](std::shared_ptr<QXRavxProcessor> copy) { other = copy; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return other != nullptr; }));
    fresh();
    before = controller->counters();
    controller->updatePreviewWithQualityScale(1.0, true, other, {});
    settle();
    EXPECT_EQ(controller->counters().fullShown, before.fullShown) << "another processor";
    EXPECT_EQ(controller->counters().dropped, before.dropped + 1);

    fresh();
    before = controller->counters();
    controller->updatePreviewWithQualityScale(1.0, true, document->imageProcessor(), {});
    controller->setMainModel(nullptr);
    settle();
    EXPECT_EQ(controller->counters().fullShown, before.fullShown) << "another document";
}

// A burst of background requests renders once; each waiter fires once.
TEST_F(PreviewTest, BackgroundRequestsCoalesceAndWakeTheirWaitersOnce)
{
    openDocument();
    step(1.2);
    const auto before = controller->counters();
    int croppedWaiter = 0, notCroppedWaiter = 0;
    controller->setWaitCroppedBackgroundHandler([&](auto image, auto) { croppedWaiter += image ? 1 : 100; });
    controller->setWaitNotCroppedBackgroundHandler([&](auto image) { notCroppedWaiter += image ? 1 : 100; });
    for (int i = 0; i < 5; ++i) {
        controller->updateCroppedBackground();
        controller->updateNotCroppedBackground();
        EXPECT_FALSE(document->appState()->croppedBackgroundValid());
        clock.advance(0.1);
    }
    step(0.45);
    EXPECT_EQ(controller->counters().croppedBackgroundRenders, before.croppedBackgroundRenders + 1);
    EXPECT_EQ(controller->counters().notCroppedBackgroundRenders, before.notCroppedBackgroundRenders) << "1.0 s not passed";
    step(0.6);
    EXPECT_EQ(controller->counters().notCroppedBackgroundRenders, before.notCroppedBackgroundRenders + 1);
    EXPECT_TRUE(document->appState()->croppedBackgroundValid());
    EXPECT_TRUE(controller->notCroppedLowResImage());
    EXPECT_TRUE(controller->savedCroppedBackground());
    controller->updateCroppedBackground();
    controller->updateNotCroppedBackground();
    step(1.1);
    EXPECT_EQ(croppedWaiter, 1);
    EXPECT_EQ(notCroppedWaiter, 1);
}

// A crop is shown and the crop tool's hold given back and its overlay ended on every road:
// cut from the known uncropped background at once, shown when the first background comes,
// and without a new picture when the background is cancelled or the document changes.
TEST_F(PreviewTest, CropChangesReleaseTheHoldAndEndTheOverlayOnEveryRoad)
{
    openDocument();
    const auto processor = document->imageProcessor();
    const auto state = document->appState();
    QWidget* shownWindow = controller->window();
    enum Road { Known, FirstCrop, Cancelled, DocumentChanged };
    for (Road road : { Known, FirstCrop, Cancelled, DocumentChanged }) {
        SCOPED_TRACE(int(road));
        step(1.2);
        if (road != Known) {
            // As right after opening: no uncropped background to cut from.
            controller->reset();
            controller->setWorkingProcessor(processor);
            controller->cancelUpdatingNotCroppedBackground();
            settle();
            ASSERT_FALSE(controller->notCroppedLowResImage());
        } else {
            ASSERT_TRUE(controller->notCroppedLowResImage());
        }
        state->transitStart(QXModeCrop); // the crop tool's hold
        ASSERT_EQ(state->currentMode(), QXModeTransit);
        QXTCropDescription crop = QXTCropDescription::descriptionForImageSize(processor->canvasSize());
        crop.setCropRect(QRectF(20 + 10 * road, 10, 160, 120));
        processor->setCropDescription(crop);
        testsupport::spinEventLoop(5);
        if (road == Known) {
            EXPECT_FALSE(QXProgress::isProgressActive(shownWindow)) << "shown at once";
        } else {
            EXPECT_TRUE(QXProgress::isProgressActive(shownWindow)) << "\"Applying Crop...\" while the picture is made";
            EXPECT_EQ(state->currentMode(), QXModeTransit);
        }
        if (road == FirstCrop)
            step(0.6);
        if (road == Cancelled)
            controller->cancelUpdatingCroppedBackground();
        if (road == DocumentChanged)
            controller->setMainModel(nullptr);
        settle();
        EXPECT_FALSE(QXProgress::isProgressActive(shownWindow));
        step(1.1); // entering crop mode waits for the uncropped background
        EXPECT_EQ(state->currentMode(), QXModeCrop) << "the transit went on";
        if (road == Known || road == FirstCrop) {
            EXPECT_EQ(controller->imageView()->cropDescription(), crop);
        }
        if (road == DocumentChanged)
            controller->setMainModel(document);
        state->transitStartWithRelease(QXModeHand);
        processor->setCropDescription(std::nullopt);
        step(1.2);
    }
}

// Setting the same document or processor again changes nothing; a load notification of another
// document is ignored, the document's own shows the zoom label once.
TEST_F(PreviewTest, SameDocumentTwiceIsIdempotentAndForeignLoadsAreIgnored)
{
    openDocument();
    exposure()->parameters().first()->setValue(0.7);
    step(0.3);
    const auto copy = controller->lowResPreviewProcessor();
    ASSERT_TRUE(copy);
    const int registrations = controller->registeredObserverCount();
    controller->setMainModel(document);
    controller->setWorkingProcessor(document->imageProcessor());
    EXPECT_EQ(controller->lowResPreviewProcessor(), copy);
    EXPECT_EQ(controller->registeredObserverCount(), registrations);

    controller->hideImageScale();
    QObject foreign;
    QXNotificationCenter::defaultCenter().post(QXDocumentNotification::loadCompleted(), &foreign);
    EXPECT_TRUE(controller->scaleLabelBackground()->isHidden());
}
