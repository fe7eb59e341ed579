/*
 * Checks how layer types, engine tags and wrapper classes map to one another, and how the special
 * layer kinds behave. The factory tests go both ways, from a type number to a wrapper with a
 * tagged engine layer, and from an engine layer back to a wrapper of the right class. The layer
 * kind tests compare the state the wrapper reports with what the engine holds. Engine values are
 * read on the parent's processing queue, and one test runs the wrapping itself on that queue.
 */
#include "LayerTestSupport.h"
#include "QXCore/Helpers/QXCoreHelpers.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Effects/QXIgnoreDisablingEffect.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFirst.h"
#include "QXCore/ImageProcessing/Layers/QXIgnoreDisablingLayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>
#include <typeinfo>

using namespace layertest;

namespace {

// Adds nothing to its base. It exists to show that the class lookup also accepts a subclass of the
// image layer and answers 3 for it.
class TexturedImageLayer : public QXIPImageLayer { };

std::shared_ptr<ravx::ImageLayer> engineImageLayer()
{
    ravx::RGBImageData pixels(ravx::_Size<int> { 2, 2 });
    return std::make_shared<ravx::ImageLayer>(std::make_shared<const ravx::RGBImageData>(pixels));
}

} // namespace

TEST(QXCoreHelpersTest, LayerTagIsTheDecimalNumber)
{
    // The last case has all 64 bits set. A conversion through a signed or narrower type would
    // print something else there.
    const std::pair<quint64, const char*> cases[] = { { 0, "0" }, { 1, "1" }, { 3, "3" }, { 42, "42" },
                                                      { ~quint64(0), "18446744073709551615" } };
    for (const auto& [type, tag] : cases)
        EXPECT_EQ(QXCoreHelpers::layerTagForLayerType(type), QLatin1String(tag)) << type;
}

// Type → class, instance layer type, engine tag; and the tag wraps back to the same class.
TEST(QXIPLayerFactoryTest, TypesTagsAndRewrapping)
{
    // The instance type and the class type are kept apart because they differ: for input 2 the
    // layer reports 0 while its class gives 2. A null tag means that none of the four tags may be
    // present. The unknown type 7 falls back to the plain layer.
    struct Case {
        quint64 type;
        const std::type_info& cls;
        quint64 instanceType;
        quint64 classType;
        const char* tag;
    };
    const Case cases[] = {
        { 0, typeid(QXIPLayer), 0, 0, nullptr },
        { 1, typeid(QXIgnoreDisablingLayer), 1, 1, "1" },
        { 2, typeid(QXIPLayerFirst), 0, 2, "2" },
        { 3, typeid(QXIPImageLayer), 0, 3, "3" },
        { 7, typeid(QXIPLayer), 0, 0, nullptr },
    };
    const auto parent = std::make_shared<TestParent>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto layer = QXIPLayerFactory::layerWithLayerType(c.type);
        // Dereferencing makes typeid look at the object's dynamic type, and the comparison is
        // exact, so a subclass would fail.
        EXPECT_EQ(typeid(*layer), c.cls);
        EXPECT_EQ(layer->layerType(), c.instanceType);
        EXPECT_EQ(QXIPLayerFactory::layerTypeForLayerClass(*layer), c.classType);
        EXPECT_EQ(typeid(*QXIPLayerFactory::layerWithClassOfLayer(*layer)), c.cls);
        // Tests that the expected tag is there and that the others are not. The null test must
        // come first, because comparing a string with a null pointer is undefined.
        for (const char* other : { "1", "2", "3", "4" })
            EXPECT_EQ(layer->cppLayer()->isTagPresent(other), c.tag && std::string(other) == c.tag) << other;

        parent->engine->addLayer(layer->cppLayer());
        const auto wrapped = QXIPLayerFactory::layerWithCppLayer(layer->cppLayer(), parent, parent->engine);
        EXPECT_EQ(typeid(*wrapped), c.cls) << "the tag makes the same class again";
        // The new wrapper refers to the same engine layer and not to a copy of it.
        EXPECT_EQ(wrapped->cppLayer(), layer->cppLayer());
        parent->engine->removeLayer(layer->cppLayer());
    }
    EXPECT_EQ(QXIPLayerFactory::layerTypeForLayerClass(TexturedImageLayer()), 3u);
}

TEST(QXIPLayerFactoryTest, EngineKindAndTagOrderDecideTheClass)
{
    const auto parent = std::make_shared<TestParent>();
    const auto both = std::make_shared<ravx::AdjustmentLayer>(0);
    // Tag 2 wins here although it was added last, and tag 4 wins below although it was added
    // first, so the order of adding does not decide the class.
    both->setTag("1");
    both->setTag("2");
    EXPECT_EQ(typeid(*QXIPLayerFactory::layerWithCppLayer(both, parent, parent->engine)), typeid(QXIPLayerFirst));
    const auto four = std::make_shared<ravx::AdjustmentLayer>(0);
    four->setTag("4");
    four->setTag("1");
    EXPECT_EQ(typeid(*QXIPLayerFactory::layerWithCppLayer(four, parent, parent->engine)), typeid(QXIPLayer));
    const auto image = engineImageLayer();
    // On an adjustment layer this tag would select the type-1 class, but for an image layer the
    // engine kind takes precedence.
    image->setTag("1");
    const auto wrapped = QXIPLayerFactory::layerWithCppLayer(image, parent, parent->engine);
    EXPECT_EQ(typeid(*wrapped), typeid(QXIPImageLayer)) << "an image layer whatever its tags";
    EXPECT_FALSE(wrapped->isAdjustmentLayer());
    EXPECT_EQ(typeid(*QXIPLayerFactory::layerWithCppLayer(std::make_shared<ravx::AdjustmentLayer>(0), parent,
                                                         parent->engine)),
              typeid(QXIPLayer))
        << "untagged";
}

// Wrapping from work already running on the processing queue must not wait for itself.
TEST(QXIPLayerFactoryTest, WrapsFromInsideTheProcessingQueue)
{
    const auto parent = std::make_shared<TestParent>();
    const auto top = std::make_shared<ravx::AdjustmentLayer>(0);
    const auto filter = std::make_shared<ravx::AdjustmentLayer>(0);
    // The level makes this layer a filter of the one added before it, which is why the wrapped top
    // layer ends up with one sublayer.
    filter->setLevel(1);
    filter->setTag("1");
    parent->engine->addLayer(top);
    parent->engine->addLayer(filter);
    std::shared_ptr<QXIPLayer> wrapped;
    std::atomic<bool> done { false };
    // The operation is queued without waiting, so a deadlock shows up as a timeout in the test and
    // does not hang it. The flag is stored after the pointer, and seeing it true makes the pointer
    // safe to read from this thread.
    parent->queue.addOperation([&] {
        wrapped = QXIPLayerFactory::layerWithCppLayer(top, parent, parent->engine);
        done = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.load(); }, 3000)) << "deadlocked on its own queue";
    ASSERT_EQ(wrapped->layers().size(), 1);
    EXPECT_EQ(typeid(*wrapped->layers()[0]), typeid(QXIgnoreDisablingLayer));
}

TEST(QXIPLayerKindsTest, IgnoreDisablingLayerKeepsItsEngineLayerOn)
{
    const auto parent = std::make_shared<TestParent>();
    const auto layer = QXIPLayerFactory::layerWithLayerType(1);
    parent->addTopLayer(layer);
    layer->setEnabled(false);
    layer->setActive(false);
    bool engineEnabled = false;
    // The wrapper and the engine are meant to disagree: the wrapper reports the layer as off,
    // while the engine layer stays on.
    parent->queue.addOperationAndWait([&] { engineEnabled = layer->cppLayer()->isEnabled(); });
    EXPECT_TRUE(engineEnabled);
    EXPECT_FALSE(layer->isEnabled());
}

TEST(QXIPLayerKindsTest, FirstLayerWithoutProcessorShowsItsOwnFilters)
{
    const auto first = std::make_shared<QXIPLayerFirst>();
    first->addLayer(namedLayer(QStringLiteral("A")));
    // With no processor there is no develop layer to find, and the visible list falls back to the
    // one filter added here.
    EXPECT_EQ(first->developLayer(), nullptr);
    EXPECT_TRUE(first->needSaveLensToPreset());
    EXPECT_EQ(first->visibleLayers().size(), 1);
}

// Switching a type-1 layer off parks its effects' values (the engine sees the defaults) and
// switching it on again brings them back; hiding it does the same.
TEST(QXIPLayerKindsTest, IgnoreDisablingLayerParksItsEffectValues)
{
    const auto parent = std::make_shared<TestParent>();
    const auto layer = QXIPLayerFactory::layerWithLayerType(1);
    parent->addTopLayer(layer);
    const auto effect = QXIPEffectsProvider::createEffectWithIdentifier(QStringLiteral("RAVXExposureEffect"), 1);
    // The parking is expected from this effect class, so the test stops early if the provider
    // returns another one.
    ASSERT_TRUE(std::dynamic_pointer_cast<QXIgnoreDisablingEffect>(effect));
    layer->addEffect(effect);
    const auto parameter = effect->parameters().first();
    // Halfway between default and maximum, so the value differs from the default that the engine
    // should see when the layer is off. A default of 0 and a maximum of 4 would give 2.
    const double chosen = parameter->defaultValue() + 0.5 * (parameter->maxValue() - parameter->defaultValue());
    parameter->setValue(chosen);

    // Reads the effect's first engine parameter, the counterpart of the one changed above. The
    // engine stores a float, hence the tolerance in the comparisons.
    const auto engineValue = [&] {
        float v = 0;
        parent->queue.addOperationAndWait([&] { v = effect->cppEffect()->getCurrentParameters().front().value(); });
        return double(v);
    };
    EXPECT_NEAR(engineValue(), chosen, 1e-5);
    // Each pair switches the layer off and on again, so the second round starts from the restored
    // value.
    for (const auto& [off, on] : std::vector<std::pair<std::function<void()>, std::function<void()>>> {
             { [&] { layer->setEnabled(false); }, [&] { layer->setEnabled(true); } },
             { [&] { layer->setHidden(true); }, [&] { layer->setHidden(false); } } }) {
        off();
        EXPECT_NEAR(engineValue(), parameter->defaultValue(), 1e-5);
        // While the engine has the default, the visible value remains the chosen one, so a user
        // interface reading it would not see the slider jump.
        EXPECT_NEAR(parameter->visibleValue(), chosen, 1e-5);
        on();
        EXPECT_NEAR(engineValue(), chosen, 1e-5);
    }
}
