#include "tests/AppCanvas/PreviewTestSupport.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "tests/common/TestSupport.h"

using namespace previewtest;

// The locator makes the canvas for a document; once loaded it shows the document's picture,
// and every edit reaches the canvas.
TEST_F(PreviewTest, MadeByTheLocatorShowsTheDocumentAndFollowsItsEdits)
{
    openDocument();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->document(), document);
    EXPECT_EQ(controller->workingProcessor(), document->imageProcessor());
    ASSERT_TRUE(controller->imageView()->previewImage()) << "the first full-quality picture is on the canvas";
    EXPECT_FALSE(controller->isLowResPreview());
    EXPECT_TRUE(document->processedThumbnail());

    const auto shown = controller->imageView()->previewImage();
    exposure()->parameters().first()->setValue(1.5);
    step(0.3);
    step(0.3);
    ASSERT_TRUE(controller->imageView()->previewImage());
    EXPECT_NE(controller->imageView()->previewImage(), shown);
    EXPECT_FALSE(controller->isLowResPreview()) << "the full pass follows the low-resolution one";
}

// A slider drag: each change makes a low-resolution pass on the synchronised copy; the one full
// pass comes 0.2 s after the last low-resolution answer and none of the earlier changes makes one.
TEST_F(PreviewTest, SliderDragGivesLowResolutionPassesThenOneFullPass)
{
    openDocument();
    const auto parameter = exposure()->parameters().first();
    step(2); // the backgrounds of the load
    const auto before = controller->counters();
    for (int i = 1; i <= 4; ++i) {
        parameter->setValue(0.2 * i);
        settle();
        clock.advance(0.05); // faster than the full pass waits
        settle();
    }
    auto now = controller->counters();
    EXPECT_GE(now.lowResRequests - before.lowResRequests, 4u);
    EXPECT_GE(now.lowResShown - before.lowResShown, 1u);
    EXPECT_EQ(now.fullRequests, before.fullRequests) << "no full pass while the drag goes on";
    EXPECT_TRUE(controller->isLowResPreview());
    EXPECT_NEAR(clock.dueIn(controller, QStringLiteral("updatePreview")), 0.15, 1e-6);

    step(0.2);
    now = controller->counters();
    EXPECT_EQ(now.fullRequests, before.fullRequests + 1);
    EXPECT_FALSE(controller->isLowResPreview());
    EXPECT_FALSE(clock.isPending(controller, QStringLiteral("updatePreview")));
}
