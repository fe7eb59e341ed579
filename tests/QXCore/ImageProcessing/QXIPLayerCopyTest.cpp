/*
 * Checks what copying settings from one layer to another transfers, through the six call forms
 * that differ in the arguments they accept. A table runs each form through the same three
 * scenarios: plain settings with a rebuilt develop filter, the override rule, and a texture with
 * its placement. A second test covers copying between layers with the same texture and the
 * different handling of sublayers inside and outside a develop filter. Textures load
 * asynchronously, so the tests wait for the load before they set or compare a placement.
 */
#include "LayerTestSupport.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Effects/QXImageEffectID.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "ravx/core/Image.h"
#include "ravx/metadata/QuorbeckExifData.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

using namespace layertest;
using testsupport::waitUntil;

namespace {

using Layer = std::shared_ptr<QXIPLayer>;

// Serves as the duplication source. Its RAW flag is what later decides which effects a rebuilt
// develop filter receives.
std::shared_ptr<QXIPImageLayer> rawPhotograph()
{
    auto exif = std::make_shared<ravx::QuorbeckExifData>();
    exif->isRaw = true;
    ravx::ImageMetadata metadata;
    metadata.setExif(exif);
    const auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 64, 64 }, ravx::PixelRGB<float> {});
    return QXIPLayer::initWithImage<QXIPImageLayer>(ravx::Image::create(data, metadata));
}

Layer catalogueLayer(const QString& identifier)
{
    return QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(identifier);
}

// The first parameter of the layer's develop effect (a slider with a range).
std::shared_ptr<QXIPParameter> slider(const Layer& layer)
{
    // The default must lie strictly between the two ends. The override scenario sets one slider to
    // its maximum and another to its minimum, and both have to count as changes from the default.
    for (const auto& effect : layer->effects())
        for (const auto& parameter : effect->parameters())
            if (parameter->maxValue() > parameter->minValue() && parameter->defaultValue() < parameter->maxValue()
                && parameter->defaultValue() > parameter->minValue())
                return parameter;
    return nullptr;
}

} // namespace

class QXIPLayerCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useSourceResources();
        parent = std::make_shared<TestParent>();
        // The engine's canvas size is set on the processing queue, and the wait makes sure it is
        // in force before a test loads or places a texture.
        parent->queue.addOperationAndWait([&] { parent->engine->setCanvasSize({ 400, 300 }); });
    }

    // The file name is fixed, so a second call in one test overwrites the earlier picture.
    QString png(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = dir.filePath(QStringLiteral("texture.png"));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Members are destroyed in reverse order, so the parent goes first and the directory with the
    // texture files is deleted after it.
    QTemporaryDir dir;
    std::shared_ptr<TestParent> parent;
};

TEST_F(QXIPLayerCopyTest, EachFormFillsInTheArgumentsItLeavesOut)
{
    using Copy = std::function<void(QXIPLayer&, const Layer& source, const Layer& duplicate, bool adjust, bool override_)>;
    // The common signature takes every argument, and each lambda forwards just those its form
    // accepts. The three flags record which ones get through, and the expectations are worked out
    // from them, so a flag must agree with its lambda.
    struct Form {
        const char* name;
        Copy copy;
        bool passesDuplicate, passesAdjust, passesOverride;
    };
    const Form forms[] = {
        { "copyParamsFromLayer:", [](QXIPLayer& t, const Layer& s, const Layer&, bool, bool) { t.copyParamsFromLayer(s); },
          false, false, false },
        { "duplicateFromLayer:",
          [](QXIPLayer& t, const Layer& s, const Layer& d, bool, bool) { t.copyParamsFromLayer(s, d); }, true, false,
          false },
        { "adjustTransform:",
          [](QXIPLayer& t, const Layer& s, const Layer&, bool a, bool) { t.copyParamsFromLayerAdjustTransform(s, a); },
          false, true, false },
        { "duplicateFromLayer:adjustTransform:",
          [](QXIPLayer& t, const Layer& s, const Layer& d, bool a, bool) { t.copyParamsFromLayer(s, d, a); }, true,
          true, false },
        { "overrideNonDefault:",
          [](QXIPLayer& t, const Layer& s, const Layer&, bool, bool o) {
              t.copyParamsFromLayerOverrideNonDefault(s, o);
          },
          false, false, true },
        { "full form",
          [](QXIPLayer& t, const Layer& s, const Layer& d, bool a, bool o) { t.copyParamsFromLayer(s, d, a, o); }, true,
          true, true },
    };

    const QString texture = png(100, 60);
    const auto duplicate = rawPhotograph();
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);

        // Plain settings and the duplication source: the rebuilt develop filter takes its
        // effects for the duplication source's kind of image (RAW) when it is passed on.
        const auto source = namedLayer(QStringLiteral("Source"));
        // Amount, hidden flag and preset are all set to values that a new layer would not be
        // expected to have, so a field the copy skips shows up.
        source->setAmount(0.25);
        source->setHidden(true);
        source->addLayer(catalogueLayer(QXIPLayer::kQXDevelopLayerIdentifier));
        source->setPresetUUID(QStringLiteral("preset-1"));
        const auto target = namedLayer(QStringLiteral("Target"));
        form.copy(*target, source, duplicate, false, false);
        EXPECT_EQ(target->name(), QStringLiteral("Source"));
        EXPECT_DOUBLE_EQ(target->amount(), 0.25);
        EXPECT_TRUE(target->hidden());
        EXPECT_EQ(target->presetUUID(), QStringLiteral("preset-1"));
        ASSERT_EQ(target->layers().size(), 1);
        // The sublayer must be a new object. Sharing the source's sublayer would let later edits
        // to one layer change the other.
        ASSERT_NE(target->layers().first(), source->layers().first());
        QStringList ids;
        for (const auto& effect : target->layers().first()->effects())
            ids << effect->identifier();
        // The RAW effect is expected exactly when the form passes the RAW photograph on. The other
        // forms drop it, and the filter is rebuilt without that effect.
        EXPECT_EQ(ids.contains(QXImageEffectID::developCommonRaw()), form.passesDuplicate) << ids.join(',').toStdString();

        // Override: a value the target changed from its default is kept unless overriding.
        const auto from = catalogueLayer(QXIPLayer::kQXDevelopLayerIdentifier);
        const auto into = catalogueLayer(QXIPLayer::kQXDevelopLayerIdentifier);
        const auto fromSlider = slider(from), intoSlider = slider(into);
        ASSERT_TRUE(fromSlider && intoSlider);
        fromSlider->setValue(fromSlider->maxValue());
        intoSlider->setValue(intoSlider->minValue());
        // Override is given as false, but a form without that argument falls back to overriding.
        // So the two forms that pass it keep the target's minimum, and the other four take the
        // source's maximum.
        form.copy(*into, from, nullptr, true, false);
        EXPECT_DOUBLE_EQ(intoSlider->value(), form.passesOverride ? intoSlider->minValue() : fromSlider->maxValue());

        // A texture newly loaded by the copy ends where the source's lies, in the model and
        // in the engine alike, whether or not the load was asked to place it.
        const auto textured = namedLayer(QStringLiteral("Textured"));
        // The layer joins the parent before the load starts, and the placement is set after the
        // load has finished, so that loading cannot replace it.
        parent->addTopLayer(textured);
        bool loaded = false;
        textured->setTextureFromURL(texture, [&](bool success, int) { loaded = success; });
        ASSERT_TRUE(waitUntil([&] { return loaded; }));
        const QTransform explicitPlacement = QTransform::fromTranslate(3, 4);
        textured->setAffineTransform(explicitPlacement);
        const auto copy = namedLayer(QStringLiteral("Copy"));
        parent->addTopLayer(copy);
        // The recorder is created before the copy, so a notification sent early in the load is not
        // missed.
        NotificationRecorder added({ QXIPLayer::kQXLayerDidAddTextureNotification });
        form.copy(*copy, textured, nullptr, form.passesAdjust, true);
        // Both signs are awaited: the notification has arrived, and the copy has stopped being an
        // adjustment layer.
        ASSERT_TRUE(waitUntil([&] { return !added.entries.isEmpty() && !copy->isAdjustmentLayer(); }));
        // Lets further event loop work run before the placement is read, so a late repositioning
        // would be noticed.
        testsupport::spinEventLoop(20);
        EXPECT_EQ(copy->textureURL(), texture);
        EXPECT_EQ(copy->affineTransform(), std::optional<QTransform>(explicitPlacement));
        // The engine's transform is read separately from the model's, since the two could drift
        // apart. A scale of 1 also shows that the texture was not fitted: enlarging 100 by 60 to
        // fit a 400 by 300 canvas would give 4.
        const QTransform engine = copy->getAffineTransformFromCppLayer();
        EXPECT_NEAR(engine.dx(), 3, 1e-3);
        EXPECT_NEAR(engine.dy(), 4, 1e-3);
        EXPECT_NEAR(engine.m11(), 1, 1e-4);
    }
}

TEST_F(QXIPLayerCopyTest, SameTextureLoadsNothingAndDevelopFiltersKeepTheirShape)
{
    const QString texture = png(100, 60);
    const auto source = namedLayer(QStringLiteral("S"));
    const auto target = namedLayer(QStringLiteral("T"));
    parent->addTopLayer(source);
    parent->addTopLayer(target);
    for (const auto& layer : { source, target }) {
        bool loaded = false;
        layer->setTextureFromURL(texture, [&](bool success, int) { loaded = success; });
        ASSERT_TRUE(waitUntil([&] { return loaded; }));
    }
    // The two loads above may have recorded steps of their own, so the list is emptied and any
    // texture step found later comes from the copy.
    parent->history->steps.clear();
    target->copyParamsFromLayer(source);
    for (const QString& step : parent->history->steps)
        EXPECT_FALSE(step.startsWith(QStringLiteral("Add texture"))) << step.toStdString();

    // Inside a develop filter only matching identifiers copy; others are left alone.
    const auto develop = catalogueLayer(QXIPLayer::kQXDevelopLayerIdentifier);
    const auto theirs = catalogueLayer(QXIPLayer::kQXDevelopLayerIdentifier);
    // The second argument is the identifier used for matching; the names differ on purpose. A
    // exists on both sides and goes from 1.0 to 0.3, B has no partner and stays at 1.0, and the
    // 0.6 of C has nowhere to go.
    const auto mineA = namedLayer(QStringLiteral("mine A"), QStringLiteral("A"));
    const auto mineB = namedLayer(QStringLiteral("mine B"), QStringLiteral("B"));
    develop->addLayers({ mineA, mineB });
    const auto theirA = namedLayer(QStringLiteral("their A"), QStringLiteral("A"));
    theirA->setAmount(0.3);
    const auto theirC = namedLayer(QStringLiteral("their C"), QStringLiteral("C"));
    theirC->setAmount(0.6);
    theirs->addLayers({ theirA, theirC, namedLayer(QStringLiteral("extra")) });
    develop->copyParamsFromLayer(theirs);
    // Same objects, same order, same count: the three incoming sublayers neither replace the two
    // present nor add to them.
    EXPECT_EQ(develop->layers(), (QXIPLayer::Layers { mineA, mineB }));
    EXPECT_DOUBLE_EQ(mineA->amount(), 0.3);
    EXPECT_DOUBLE_EQ(mineB->amount(), 1.0);

    // Elsewhere the filter list is rebuilt in the source's order.
    const auto plain = namedLayer(QStringLiteral("plain"));
    // The target starts with two sublayers and the source has three, so a copy that just updated
    // what is there could not pass.
    plain->addLayers({ namedLayer(QStringLiteral("x")), namedLayer(QStringLiteral("y")) });
    const auto three = namedLayer(QStringLiteral("three"));
    three->addLayers({ catalogueLayer(QXIPLayer::kQXDevelopLayerIdentifier), namedLayer(QStringLiteral("p")),
                       namedLayer(QStringLiteral("q")) });
    plain->copyParamsFromLayer(three);
    ASSERT_EQ(plain->layers().size(), 3);
    EXPECT_EQ(plain->layers().at(0)->identifier(), QXIPLayer::kQXDevelopLayerIdentifier);
    EXPECT_EQ(plain->layers().at(1)->name(), QStringLiteral("p"));
    EXPECT_EQ(plain->layers().at(2)->name(), QStringLiteral("q"));
    EXPECT_NE(plain->layers().at(1), three->layers().at(1));
}
