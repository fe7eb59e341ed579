/*
 * Tests where a texture layer lands on the canvas and how that placement is kept, reported and
 * previewed. The platform side measures y upwards from the bottom of the canvas and the engine
 * measures it downwards from the top, so many expected numbers are checked on both sides of that
 * flip. Most tests add a texture layer to a test document, change its scale mode, transform, crop
 * or orientation, and read the engine's settings back on the processing queue. The preview test
 * uses a real processor instead and checks that rendering leaves those settings alone.
 */
#include "LayerTestSupport.h"

#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "ravx/core/Image.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <cmath>

using namespace layertest;
using testsupport::waitUntil;

namespace {

// The tests look at geometry, not colour, so a uniform grey of the wanted size is enough.
std::shared_ptr<const ravx::RGBImageData> pixels(int w, int h)
{
    return std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { w, h }, ravx::PixelRGB<float> { 0.5f, 0.5f, 0.5f });
}

// Bounding box, in engine canvas pixels, of the texture's rectangle under the engine transform.
QRectF engineBox(const ravx::AffineTransform& t, int w, int h)
{
    // Starting values lie far outside the coordinates used here, so the first corner replaces all
    // four.
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    // All four corners are mapped, because after a turn the texture's first corner is no longer
    // the top-left one of the box.
    for (const auto& corner : { ravx::_Point<float> { 0, 0 }, ravx::_Point<float> { float(w), 0 },
                                ravx::_Point<float> { 0, float(h) }, ravx::_Point<float> { float(w), float(h) } }) {
        const auto p = t.apply(corner);
        minX = std::min<double>(minX, p.x);
        minY = std::min<double>(minY, p.y);
        maxX = std::max<double>(maxX, p.x);
        maxY = std::max<double>(maxY, p.y);
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

// Compares the six affine entries. The shifts get a wider tolerance than the scale and rotation
// terms because they run into the hundreds or thousands of pixels.
void expectNear(const QTransform& a, const QTransform& b)
{
    EXPECT_NEAR(a.m11(), b.m11(), 1e-3);
    EXPECT_NEAR(a.m12(), b.m12(), 1e-3);
    EXPECT_NEAR(a.m21(), b.m21(), 1e-3);
    EXPECT_NEAR(a.m22(), b.m22(), 1e-3);
    EXPECT_NEAR(a.dx(), b.dx(), 1e-2);
    EXPECT_NEAR(a.dy(), b.dy(), 1e-2);
}

} // namespace

class QXIPLayerTextureTest : public ::testing::Test {
protected:
    // The table test calls this again to start each case with an empty document; layers are made
    // by the tests themselves.
    void SetUp() override { parent = std::make_shared<TestParent>(); }

    // A texture layer of w × h in the document, on a canvas of cw × ch.
    std::shared_ptr<QXIPLayer> textureLayer(int w, int h, int cw = 2000, int ch = 2000)
    {
        auto layer = QXIPLayer::initWithImageData<QXIPImageLayer>(pixels(w, h));
        EXPECT_TRUE(layer);
        layer->setName(QStringLiteral("Texture"));
        parent->addTopLayer(layer);
        parent->queue.addOperationAndWait([&] { parent->engine->setCanvasSize({ cw, ch }); });
        // Leaves an empty list, so a test can compare it with exactly the steps it causes.
        parent->history->steps.clear();
        return layer;
    }
    // Returns a copy taken on the processing queue. It does not follow later changes, so call it
    // again after each one.
    ravx::ImageTransformSettings settings(const std::shared_ptr<QXIPLayer>& layer)
    {
        ravx::ImageTransformSettings s;
        parent->queue.addOperationAndWait([&] { s = layer->cppLayer()->transformSettings(); });
        return s;
    }

    std::shared_ptr<TestParent> parent;
};

TEST_F(QXIPLayerTextureTest, PlacementFollowsTheScaleModeOrientationAndCrop)
{
    struct Case {
        const char* what;
        quint64 mode;
        int orientation;
        ravx::CropDescription crop;
        QRectF box; // engine canvas pixels
        // Expected diagonal scales; 0 means they are not compared. In a quarter turn the scale
        // sits in the off-diagonal entries, so those cases rely on the box alone.
        double sx, sy;
    };
    const ravx::CropDescription none = ravx::CropDescriptionNone;
    // The crop starts away from the origin, so a placement that ignored its offset would give a
    // different box.
    const ravx::CropDescription crop { 0.0f, { 100, 50, 800, 600 } };
    // For 1000 × 500 on 2000 × 2000 the ratios are 2 and 4. Fit takes the smaller: 2000 × 1000,
    // with (2000 - 1000) / 2 = 500 above. Fill takes the larger: 4000 × 2000, starting at (2000 -
    // 4000) / 2 = -1000. In the 800 × 600 crop the ratios are 0.8 and 1.2, so fit is 400 high and
    // starts at 50 + (600 - 400) / 2 = 150, and fill is 1200 wide and starts at 100 + (800 - 1200)
    // / 2 = -100.
    const Case cases[] = {
        { "stretch", QXTextureScaleModeStretch, 1, none, { 0, 0, 2000, 2000 }, 2, 4 },
        { "fill", QXTextureScaleModeFill, 1, none, { -1000, 0, 4000, 2000 }, 4, 4 },
        { "fit", QXTextureScaleModeFit, 1, none, { 0, 500, 2000, 1000 }, 2, 2 },
        { "none stretches", QXTextureScaleModeNone, 1, none, { 0, 0, 2000, 2000 }, 2, 4 },
        // Orientation 6 turns the texture: 1000 × 500 counts as 500 × 1000.
        { "turned stretch", QXTextureScaleModeStretch, 6, none, { 0, 0, 2000, 2000 }, 0, 0 },
        { "turned fit", QXTextureScaleModeFit, 6, none, { 500, 0, 1000, 2000 }, 0, 0 },
        // A crop in force: the placement fits the crop, then lies in canvas pixels.
        { "fit in crop", QXTextureScaleModeFit, 1, crop, { 100, 150, 800, 400 }, 0.8, 0.8 },
        { "fill in crop", QXTextureScaleModeFill, 1, crop, { 100 - 200, 50, 1200, 600 }, 1.2, 1.2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const auto layer = textureLayer(1000, 500);
        // Orientation and crop have to be in the engine before the placement is computed, as both
        // decide the size to fit and the area to fit it to.
        parent->queue.addOperationAndWait([&] {
            parent->engine->setOrientation(c.orientation);
            parent->engine->setCropDescription(c.crop);
        });
        layer->adjustTransformForScaleMode(c.mode, true);
        const auto s = settings(layer);
        // Mode 1 means the engine applies the transform; with 0 it uses none.
        EXPECT_EQ(s.transformMode, 1);
        EXPECT_EQ(s.orientation, c.orientation);
        const QRectF box = engineBox(s.transform, 1000, 500);
        EXPECT_NEAR(box.x(), c.box.x(), 1e-2);
        EXPECT_NEAR(box.y(), c.box.y(), 1e-2);
        EXPECT_NEAR(box.width(), c.box.width(), 1e-2);
        EXPECT_NEAR(box.height(), c.box.height(), 1e-2);
        if (c.sx > 0) {
            EXPECT_NEAR(s.transform.m11, c.sx, 1e-5);
            EXPECT_NEAR(s.transform.m22, c.sy, 1e-5);
        }
    }
}

TEST_F(QXIPLayerTextureTest, TransformRoundTripsThroughTheEngine)
{
    const auto layer = textureLayer(1000, 500, 2000, 1500);
    // Without a transform in use the engine reads back as a shift by (0, H - h).
    expectNear(layer->getAffineTransformFromCppLayer(), QTransform::fromTranslate(0, 1000));

    // QTransform applies the last call first, so points are scaled, then rotated, then shifted.
    // The uneven scale and the rotation make all four matrix entries different, so a swapped or
    // transposed pair cannot pass unnoticed.
    QTransform u;
    u.translate(120, -40);
    u.rotate(30);
    u.scale(1.5, 0.75);
    NotificationRecorder recorder({ QXIPLayer::kQXLayerDidChangeTransformNotification });
    layer->setAffineTransform(u);
    // A free transform takes the place of a scale mode, so the mode reads None.
    EXPECT_EQ(layer->textureScaleMode(), quint64(QXTextureScaleModeNone));
    expectNear(layer->getAffineTransformFromCppLayer(), u);
    EXPECT_EQ(settings(layer).transformMode, 1);
    // The engine transform maps texture pixels (y down) onto canvas pixels (y down): the
    // texture's top-left corner is where the platform transform puts its top-left (0, h).
    const QPointF platformTopLeft = u.map(QPointF(0, 500));
    const auto engineTopLeft = settings(layer).transform.apply({ 0, 0 });
    EXPECT_NEAR(engineTopLeft.x, platformTopLeft.x(), 1e-2);
    // The flip in numbers: the platform corner has y = 0.75 · cos 30° · 500 - 40 ≈ 284.76, which
    // is 1500 - 284.76 ≈ 1215.24 from the top of the canvas.
    EXPECT_NEAR(engineTopLeft.y, 1500 - platformTopLeft.y(), 1e-2);

    // The same or an equal transform changes nothing and registers nothing.
    QTransform equal = u;
    layer->setAffineTransform(equal);
    // One step for two calls: the second, with an equal transform, added none.
    EXPECT_EQ(parent->history->steps, QStringList { QXIPLayer::kQXFreeTransformApplyActionName });
    EXPECT_TRUE(waitUntil([&] { return recorder.entries.size() == 1; }));
    ASSERT_FALSE(parent->didInfos.isEmpty());
    EXPECT_EQ(parent->didInfos.last().second.value(kQXChangeTypeStateInfoKey).toString(),
              QXIPLayer::kQXLayerDidChangeTransformNotification);

    // No transform: the engine stops using one.
    layer->setAffineTransform(std::nullopt);
    EXPECT_EQ(settings(layer).transformMode, 0);
}

TEST_F(QXIPLayerTextureTest, ScaleModeSetterPlacesAndReportsOnTheMainThread)
{
    const auto layer = textureLayer(1000, 500);
    NotificationRecorder recorder({ QXIPLayer::kQXLayerDidChangeScaleTextureNotification,
                                    QXIPLayer::kQXLayerDidChangeTransformNotification });
    layer->setTextureScaleMode(QXTextureScaleModeFit);
    EXPECT_EQ(layer->textureScaleMode(), quint64(QXTextureScaleModeFit));
    EXPECT_EQ(parent->history->steps, QStringList { QStringLiteral("Texture: Texture Scale Mode Changed") });
    // Notifications may arrive after the setter has returned, so they are waited for before their
    // order is checked.
    ASSERT_TRUE(waitUntil([&] { return recorder.entries.size() == 2; }));
    // The order matters: the mode change is announced before the transform that results from it.
    EXPECT_EQ(recorder.names(), QStringList({ QXIPLayer::kQXLayerDidChangeScaleTextureNotification,
                                              QXIPLayer::kQXLayerDidChangeTransformNotification }));
    // The stored transform is the placement in platform coordinates: scale 2, lifted by 500.
    ASSERT_TRUE(layer->affineTransform());
    // Fit scales by 2 to a height of 1000. The placement is centred, so the flip gives the same
    // shift: 2000 - (500 + 1000) = 500.
    expectNear(*layer->affineTransform(), QTransform(2, 0, 0, 2, 0, 500));

    // The same mode again does nothing.
    layer->setTextureScaleMode(QXTextureScaleModeFit);
    EXPECT_EQ(parent->history->steps.size(), 1);
}

TEST_F(QXIPLayerTextureTest, CropOrOrientationChangeKeepsThePlacementAndDropsTheMode)
{
    const auto layer = textureLayer(1000, 500);
    const auto child = namedLayer(QStringLiteral("Filter"));
    layer->addLayer(child);
    layer->setTextureScaleMode(QXTextureScaleModeFill);
    // The stored transform can arrive later than the setter's return. Waiting here keeps the first
    // placement from landing in the middle of the changes below.
    ASSERT_TRUE(waitUntil([&] { return layer->affineTransform().has_value(); }));
    const auto placed = settings(layer).transform;
    parent->history->steps.clear();

    QXTCropDescription crop;
    crop.setCropRect(QRectF(10, 10, 300, 200));
    layer->setCropDescription(crop);
    EXPECT_EQ(layer->textureScaleMode(), quint64(QXTextureScaleModeNone));
    EXPECT_EQ(parent->history->steps, QStringList { QStringLiteral("Texture: Texture Scale Mode Changed") });
    // The crop is passed on to child layers, as is the orientation further down.
    EXPECT_EQ(child->cropDescription(), crop);
    // An exact comparison, because the transform must be left alone and not computed again.
    // Filling the 300 × 200 crop would have given a scale of 0.4 instead of 4.
    EXPECT_EQ(settings(layer).transform, placed);

    layer->setImageOrientation(6);
    EXPECT_EQ(child->imageOrientation(), 6u);
    EXPECT_EQ(parent->history->steps.size(), 1); // already mode 0
}

TEST_F(QXIPLayerTextureTest, SizesAndRectangle)
{
    // The canvas differs from the texture in both directions, so a size taken from the canvas
    // would be noticed.
    const auto layer = textureLayer(120, 80, 300, 200);
    EXPECT_EQ(layer->imageSize(), QSizeF(120, 80));
    EXPECT_EQ(layer->layerRect(), QRectF(0, 0, 120, 80));
    EXPECT_FALSE(layer->isAdjustmentLayer());

    // An adjustment layer has no rectangle, whatever its size.
    const auto adjustment = namedLayer(QStringLiteral("Adjust"));
    EXPECT_TRUE(adjustment->layerRect().isNull());
    // A default QSizeF is invalid, with both sides at -1, which is not the same as an empty 0 × 0
    // size.
    EXPECT_EQ(adjustment->imageSize(), QSizeF());
}

using PreviewProcessor = layertest::TopLayersProcessor;

TEST(QXIPLayerTexturePreview, RendersTheLayerFittedWithoutTouchingTheDocument)
{
    const auto processor = QXRavxProcessor::create<PreviewProcessor>();
    processor->setCanvasSize(QSizeF(400, 200));
    const auto layer = QXIPLayer::initWithImageData<QXIPImageLayer>(pixels(400, 200));
    ASSERT_TRUE(layer);
    processor->addTopLayer(layer);
    ravx::ImageTransformSettings before;
    // The final argument makes the call wait, so the local variable is filled before the test goes
    // on.
    processor->performOnImageProcessingQueue([&] { before = layer->cppLayer()->transformSettings(); }, true);

    std::shared_ptr<QXIPImage> preview;
    bool done = false;
    const auto operation = layer->imageLayerPreviewFitToSize(QSizeF(100, 100), [&](std::shared_ptr<QXIPImage> image) {
        preview = std::move(image);
        done = true;
    });
    EXPECT_TRUE(operation);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(preview);
    // Fitting 400 × 200 into 100 × 100 scales by 100 / 400 = 0.25, so the image is 50 high and is
    // not padded to a square.
    EXPECT_EQ(preview->size(), QSizeF(100, 50));
    ravx::ImageTransformSettings after;
    processor->performOnImageProcessingQueue([&] { after = layer->cppLayer()->transformSettings(); }, true);
    EXPECT_EQ(after, before);
    // The preview renders at a smaller size, and that size must not stay behind in the layer's
    // settings.
    EXPECT_EQ(after.outputSize, before.outputSize);
}
