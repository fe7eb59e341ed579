/*
 * Checks how an image layer looks after its develop sublayer: repeated requests give one object,
 * it starts hidden, it stays at the head of the sublayer list, and a refresh keeps its settings.
 * The fixture tests build a small photograph in memory, attach it to a TestParent, and only then
 * ask for the develop sublayer. They judge the result by the sublayer list, the parameters and the
 * history that the parent keeps. The last test needs no fixture: it uses plain layers and follows
 * their lifetime through weak pointers.
 */
#include "LayerTestSupport.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/Services/ImageIO/QXDCPHelper.h"
#include "ravx/core/Image.h"
#include "ravx/metadata/QuorbeckExifData.h"

#include <gtest/gtest.h>

using namespace layertest;

namespace {

// The default camera strings are the ones under which the first test registers its profile, so the
// two must stay in step or the default lookup finds nothing. The pixels are value-initialised,
// since the tests look at metadata and layer structure and not at the picture.
std::shared_ptr<QXIPImageLayer> photograph(bool raw, const QString& camera = QStringLiteral("Makerton"),
                                           const QString& model = QStringLiteral("M9"))
{
    auto exif = std::make_shared<ravx::QuorbeckExifData>();
    exif->isRaw = raw;
    exif->cameraName = camera.toStdString();
    exif->cameraModel = model.toStdString();
    exif->isoSpeed = 200;
    exif->fNumber = 4;
    ravx::ImageMetadata metadata;
    metadata.setExif(exif);
    const auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 80, 60 }, ravx::PixelRGB<float> {});
    return QXIPLayer::initWithImage<QXIPImageLayer>(ravx::Image::create(data, metadata));
}

// A missing parameter, missing optional data and a stored empty path all come back as an empty
// string. A test that needs to tell these apart has to look at the parameter itself.
QString profilePath(const std::shared_ptr<QXIPParameter>& parameter)
{
    const auto data = parameter ? parameter->optionalData() : nullptr;
    return data ? data->toMap().value(QXIPParameter::kQXParameterOptionalDataPathKey).toString() : QString();
}

} // namespace

class QXIPImageLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useSourceResources();
        parent = std::make_shared<TestParent>();
    }

    std::shared_ptr<TestParent> parent;
};

TEST_F(QXIPImageLayerTest, DevelopSublayerIsMadeOnceHiddenWithTheCamerasDefaultProfile)
{
    const QXDCPInfo profile { { QXDCPHelper::PathKey, QStringLiteral("/profiles/Makerton M9 Vivid.dcp") },
                              { QXDCPHelper::NameKey, QStringLiteral("Vivid") } };
    // The default has to be registered before the develop sublayer is requested, because the
    // profile is expected to be in place as soon as that sublayer exists.
    QXDCPHelper::setAsDefaultDcpInfo(profile, QStringLiteral("Makerton"), QStringLiteral("M9"));

    const auto layer = photograph(true);
    ASSERT_TRUE(layer);
    parent->addTopLayer(layer);
    QStringList recorded; // steps the history would keep: registration switched on
    // Steps registered while registration is disabled are let through here without being recorded,
    // so creating the sublayer may register steps internally and still leave the list empty.
    parent->history->onRegister = [&](const QString& name) {
        if (!parent->history->disableHistoryRegistration())
            recorded << name;
    };
    EXPECT_TRUE(layer->isRaw());
    EXPECT_FALSE(layer->isAdjustmentLayer());

    const auto develop = layer->developLayer();
    ASSERT_TRUE(develop);
    // Comparing pointers shows that the second request returns the existing sublayer and does not
    // build an equal one.
    EXPECT_EQ(layer->developLayer(), develop);
    EXPECT_EQ(layer->layers(), QXIPLayer::Layers { develop });
    EXPECT_TRUE(develop->hidden());
    EXPECT_TRUE(recorded.isEmpty()) << recorded.join(',').toStdString();
    // The callback holds a reference to the local list, while the parent belongs to the fixture
    // and outlives this function, so the callback is detached before the list goes away.
    parent->history->onRegister = nullptr;

    const auto parameter = QXIPImageLayer::dcpParamFromDevelopLayer(develop);
    ASSERT_TRUE(parameter);
    EXPECT_EQ(parameter->optionalDataType(), QXIPImageLayer::kQXDCPOptionalDataType);
    EXPECT_EQ(profilePath(parameter), profile.value(QXDCPHelper::PathKey).toString());
    EXPECT_FALSE(layer->hasZevraneDefaultDCP());

    // A profile the user chose is never replaced by the default.
    const QVariantMap chosen { { QXIPParameter::kQXParameterOptionalDataPathKey, QStringLiteral("/mine.dcp") } };
    parameter->setOptionalData(QVariant(chosen), QXIPImageLayer::kQXDCPOptionalDataType);
    layer->applyDefaultDcpToDevelopLayer(develop);
    EXPECT_EQ(profilePath(parameter), QStringLiteral("/mine.dcp"));

    // An empty path is the built-in profile.
    parameter->setOptionalData(QVariant(QVariantMap { { QXIPParameter::kQXParameterOptionalDataPathKey, QString() } }),
                               QXIPImageLayer::kQXDCPOptionalDataType);
    EXPECT_TRUE(layer->hasZevraneDefaultDCP());
}

TEST_F(QXIPImageLayerTest, TheDevelopSublayerOfARawPhotographIsOnlyHiddenWhenRemoved)
{
    for (const bool raw : { true, false }) {
        SCOPED_TRACE(raw ? "raw" : "not raw");
        const auto layer = photograph(raw);
        parent->addTopLayer(layer);
        const auto develop = layer->developLayer();
        ASSERT_TRUE(develop);
        // The sublayer starts out hidden, so it is shown first. Otherwise the hidden check after
        // the removal would pass even if removing it did nothing.
        develop->setHidden(false);
        // Earlier setup may have left steps behind. Clearing them makes the first entry the one
        // that the removal registers.
        parent->history->steps.clear();
        layer->removeLayer(develop);
        // The step comes first, so it holds the state from before (the reset's own steps
        // fall into the same pass and are not recorded by the real history).
        ASSERT_FALSE(parent->history->steps.isEmpty());
        EXPECT_EQ(parent->history->steps.first(), QStringLiteral("%1: Deleted").arg(develop->name()));
        if (raw) {
            EXPECT_EQ(layer->layers(), QXIPLayer::Layers { develop });
            EXPECT_TRUE(develop->hidden());
        } else {
            EXPECT_TRUE(layer->layers().isEmpty());
        }
    }
}

TEST_F(QXIPImageLayerTest, ReplacingSublayersKeepsTheDevelopSublayerFirst)
{
    const auto layer = photograph(true);
    parent->addTopLayer(layer);
    const auto develop = layer->developLayer();
    ASSERT_TRUE(develop);
    // Both settings are moved away from the state a reset gives, so the change back to hidden and
    // from 0.4 to 1.0 can be seen.
    develop->setHidden(false);
    develop->setAmount(0.4);

    // A list without a develop filter: the develop sublayer is reset and hidden, the list follows.
    const auto a = namedLayer(QStringLiteral("A"));
    const auto b = namedLayer(QStringLiteral("B"));
    layer->setLayers({ a, b });
    EXPECT_EQ(layer->layers(), (QXIPLayer::Layers { develop, a, b }));
    EXPECT_TRUE(develop->hidden());
    EXPECT_DOUBLE_EQ(develop->amount(), 1.0);

    // A list led by a develop filter: its values go into the develop sublayer.
    const auto incoming = layer->makeDevelopLayerCandidate();
    ASSERT_TRUE(incoming);
    incoming->setAmount(0.7);
    const auto c = namedLayer(QStringLiteral("C"));
    const auto d = namedLayer(QStringLiteral("D"));
    layer->setLayers({ incoming, c, d });
    EXPECT_EQ(layer->layers(), (QXIPLayer::Layers { develop, c, d }));
    EXPECT_DOUBLE_EQ(develop->amount(), 0.7);

    // Adding a develop filter to a layer that has one adds nothing.
    layer->addLayers({ layer->makeDevelopLayerCandidate() });
    EXPECT_EQ(layer->layers().size(), 3);
}

TEST_F(QXIPImageLayerTest, RefreshKeepsTheUsersValuesHiddenFlagAndPreset)
{
    const auto layer = photograph(true);
    parent->addTopLayer(layer);
    const auto develop = layer->developLayer();
    ASSERT_TRUE(develop);
    QStringList recorded;
    parent->history->onRegister = [&](const QString& name) {
        if (!parent->history->disableHistoryRegistration())
            recorded << name;
    };
    std::shared_ptr<QXIPParameter> changed;
    // Picks the first parameter whose maximum lies above its default, so that setting the maximum
    // is a real change. The test on the still empty pointer keeps later matches from replacing the
    // first.
    for (const auto& effect : develop->effects())
        for (const auto& parameter : effect->parameters())
            if (!changed && parameter->maxValue() > parameter->defaultValue())
                changed = parameter;
    ASSERT_TRUE(changed);
    changed->setValue(changed->maxValue());
    layer->setPresetUUID(QStringLiteral("look"));
    // Setting the value may itself record a step, so the list is emptied to leave just what the
    // refresh adds.
    recorded.clear();

    layer->update();
    EXPECT_EQ(layer->developLayer(), develop);
    EXPECT_TRUE(develop->hidden());
    EXPECT_DOUBLE_EQ(changed->value(), changed->maxValue());
    EXPECT_EQ(layer->presetUUID(), QStringLiteral("look"));
    EXPECT_TRUE(recorded.isEmpty()) << recorded.join(',').toStdString();
    parent->history->onRegister = nullptr;
}

// A sublayer that only the list holds is removed whole: the layer handed to the removal is the
// list's own element, which goes away in the middle of it.
TEST(QXIPLayerRemoval, TheLastSublayerHeldOnlyByTheListIsRemovedSafely)
{
    const auto parent = std::make_shared<QXIPLayer>();
    // Weak pointers do not keep the sublayers alive. Once the inner block ends and its two strong
    // references are gone, expiry shows whether the removal released the last owner.
    std::weak_ptr<QXIPLayer> first, second;
    {
        auto a = std::make_shared<QXIPLayer>();
        auto b = std::make_shared<QXIPLayer>();
        first = a;
        second = b;
        parent->addLayer(a);
        parent->addLayer(b);
    }
    ASSERT_EQ(parent->layers().size(), 2);
    parent->removeLastLayer();
    EXPECT_TRUE(second.expired());
    ASSERT_EQ(parent->layers().size(), 1);
    parent->removeLastLayer();
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(parent->layers().isEmpty());
}
