#include "Classes/Export/QXExportService.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Layers/QXLayerState.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "Platform/QXNotificationCenter.h"
#include "tests/AppDocument/DocumentTestSupport.h"
#include "tests/common/PictureDifference.h"
#include "tests/common/TestSupport.h"

#include <QImage>

namespace {

class ExportServiceTest : public documenttest::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        QXExportService::registerWithLocator();
    }

    // Asks and waits; also checks the completion never runs inside the call.
    QImage request(QXExportService& service, QSizeF size, QXImageColorSpace space, int depth)
    {
        bool inCall = true, done = false, ranInCall = false;
        QImage result;
        service.generateImageForExport(
            [&](QImage image) {
                ranInCall = inCall;
                result = image;
                done = true;
            },
            size, space, depth);
        inCall = false;
        EXPECT_TRUE(testsupport::waitUntil([&] { return done; }, 15000));
        EXPECT_FALSE(ranInCall);
        return result;
    }
    // Lets the processor's state changes (the load's own, an edit's) arrive.
    void settle(const std::shared_ptr<QXDocument>& document)
    {
        int changes = 0;
        const auto token = QXNotificationCenter::defaultCenter().addObserver(
            QXRavxProcessor::kQXImageProcessorStateDidChange, document->imageProcessor().get(),
            [&](const QXNotification&) { ++changes; });
        for (int seen = -1; seen != changes;) {
            seen = changes;
            testsupport::spinEventLoop(150);
        }
        QXNotificationCenter::defaultCenter().removeObserver(token);
    }
};


} // namespace

TEST_F(ExportServiceTest, KeepsTheRenderForOneSizeAndRendersAgainAfterAnEdit)
{
    const auto document = openImage(writeJpeg(QStringLiteral("a.jpg"), 96, 64));
    ASSERT_TRUE(waitForLoad(document));
    auto* service = dynamic_cast<QXExportService*>(document->exportService().get());
    ASSERT_NE(service, nullptr);
    const QSizeF size = document->imageProcessor()->imageSize();
    // The load's own state changes may still be on their way: let them arrive first.
    settle(document);

    const QImage first = request(*service, size, QXImageColorSpaceSRGB, 16);
    EXPECT_EQ(first.size(), QSize(96, 64));
    EXPECT_EQ(service->renderCount(), 1u);
    const QImage adobe = request(*service, size, QXImageColorSpaceAdobeRGB, 16);
    EXPECT_EQ(service->renderCount(), 1u); // converted, not rendered
    EXPECT_EQ(adobe.size(), QSize(96, 64));
    EXPECT_NE(adobe.colorSpace(), first.colorSpace());

    QXNotificationCenter::defaultCenter().post(QXRavxProcessor::kQXImageProcessorStateDidChange,
                                               document->imageProcessor().get());
    request(*service, size, QXImageColorSpaceAdobeRGB, 16);
    EXPECT_EQ(service->renderCount(), 2u);

    // An edit whose change notice has not arrived yet still gets a new render.
    const auto layer = document->imageProcessor()->activeIPLayer();
    ASSERT_TRUE(layer);
    layer->setAmount(layer->amount() > 0.5 ? 0.25 : 0.75);
    request(*service, size, QXImageColorSpaceAdobeRGB, 16);
    EXPECT_EQ(service->renderCount(), 3u);

    // Larger than the image: rendered at its size, handed over at the size asked for.
    const QImage enlarged = request(*service, QSizeF(192, 128), QXImageColorSpaceSRGB, 8);
    EXPECT_EQ(service->renderCount(), 4u);
    EXPECT_EQ(enlarged.size(), QSize(192, 128));
}

TEST_F(ExportServiceTest, TurnsTheImageByItsOrientation)
{
    struct Case {
        int orientation;
        QSize expected;
    };
    for (const Case& c : {Case{1, {100, 60}}, Case{6, {60, 100}}, Case{9, {100, 60}}}) {
        SCOPED_TRACE(c.orientation);
        const QString path = file(QStringLiteral("o%1.jpg").arg(c.orientation));
        fixtures::Exif exif;
        exif.orientation = c.orientation;
        // Red on the left of the stored picture, so the turn is visible.
        ASSERT_TRUE(fixtures::writeJpeg(path.toStdString(), 100, 60,
                                        [](int x, int) { return ravx::PixelRGB<float>{x < 50 ? 1.f : 0.f, 0.f, x < 50 ? 0.f : 1.f}; },
                                        exif));
        const auto document = openImage(path);
        ASSERT_TRUE(waitForLoad(document));
        auto* service = dynamic_cast<QXExportService*>(document->exportService().get());
        const QImage image = request(*service, document->imageProcessor()->imageSize(), QXImageColorSpaceSRGB, 8);
        ASSERT_EQ(image.size(), c.expected);
        const QColor topLeft = image.pixelColor(2, 2);
        if (c.orientation == 6) {
            // Turned clockwise: the stored left side is now at the top.
            EXPECT_GT(topLeft.red(), 200);
            EXPECT_GT(image.pixelColor(2, 97).blue(), 200);
        } else {
            EXPECT_GT(topLeft.red(), 200);
            EXPECT_GT(image.pixelColor(97, 2).blue(), 200);
        }
        document->close();
    }
}

// A filter without a mask edits the whole picture; a new, empty mask hides the edit everywhere
// until something is painted; taking a filled mask back (undo) returns to the empty one. A layer
// state without a mask (as a stored project keeps a layer that never had one) still shows the
// edit everywhere.
TEST_F(ExportServiceTest, AnEmptyMaskHidesItsFilterAndALayerWithoutMaskDoesNot)
{
    const auto document = openImage(writeJpeg(QStringLiteral("m.jpg"), 96, 64));
    ASSERT_TRUE(waitForLoad(document));
    auto* service = dynamic_cast<QXExportService*>(document->exportService().get());
    ASSERT_NE(service, nullptr);
    const auto processor = document->imageProcessor();
    const QSizeF size = processor->imageSize();
    settle(document);
    const QImage plain = request(*service, size, QXImageColorSpaceSRGB, 8);

    const auto top = processor->activeIPLayer();
    const auto filter = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(
        QStringLiteral("LightAdjustmentLayer"), top);
    ASSERT_TRUE(filter);
    top->addLayer(filter);
    for (const auto& effect : filter->effects())
        if (effect->identifier() == QStringLiteral("RAVXExposureEffect"))
            effect->parameters().first()->setValue(1.0);
    settle(document);
    const QImage edited = request(*service, size, QXImageColorSpaceSRGB, 8);
    ASSERT_GT(testsupport::largestDifference(plain, edited), 30) << "the filter edits the picture";
    const QVariantMap withoutMask = QXLayerState::initWithLayer(*filter)->serialize();
    EXPECT_FALSE(withoutMask.contains(QXLayerState::kHistoryMaskNameKey));
    EXPECT_FALSE(withoutMask.contains(QXLayerState::kHistoryBrushStackKey));

    filter->createMask();
    settle(document);
    EXPECT_LE(testsupport::largestDifference(plain, request(*service, size, QXImageColorSpaceSRGB, 8)), 2) << "an empty mask hides the edit";

    const auto history = document->historyManager();
    filter->mask()->fillMask();
    settle(document);
    EXPECT_LE(testsupport::largestDifference(edited, request(*service, size, QXImageColorSpaceSRGB, 8)), 2) << "a filled mask shows it";
    history->undo();
    settle(document);
    EXPECT_TRUE(filter->hasMask());
    EXPECT_LE(testsupport::largestDifference(plain, request(*service, size, QXImageColorSpaceSRGB, 8)), 2) << "undone: empty again";

    QXLayerState::initWithDic(withoutMask, filter)->updateLayer(*filter);
    settle(document);
    EXPECT_FALSE(filter->hasMask());
    EXPECT_LE(testsupport::largestDifference(edited, request(*service, size, QXImageColorSpaceSRGB, 8)), 2)
        << "a layer stored without a mask edits the whole picture";
}
