/*
 * Exercises the KRCommon helpers: effect and parameter look-ups in a layer tree, lens correction
 * switches, the Plug-ins menu rule, scroller insets, RAW detection and image validation. The
 * look-ups accept any layer type with the right accessors, so they run here on small in-memory
 * trees of shared pointers. The environment and the plugin mode manager are shared by the whole
 * process, so a test that replaces either must put it back before it ends. The file checks work on
 * real files in temporary folders.
 */
#pragma GCC diagnostic ignored "-Wmissing-field-initializers" // the fakes are built from short brace lists
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Common/KRCommonEnvironment.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "fixtures/Fixtures.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A small stand-in for the layer model: just the accessors the look-ups use.
struct FakeParameter {
    QString id;
    double current = 0;
    double multiplier = 1;
    // Counts writes, so a test can tell that a switch wrote exactly once, even if the value had
    // stayed the same.
    int sets = 0;
    QString identifier() const { return id; }
    double value() const { return current; }
    void setValue(double v)
    {
        current = v;
        ++sets;
    }
    double discreteValuesMultiplier() const { return multiplier; }
};
using Parameter = std::shared_ptr<FakeParameter>;

struct FakeEffect {
    QString id;
    std::vector<Parameter> grouped, ungrouped;
    QString identifier() const { return id; }
    const std::vector<Parameter>& parameters() const { return grouped; }
    const std::vector<Parameter>& ungrouppedParameters() const { return ungrouped; }
};
using Effect = std::shared_ptr<FakeEffect>;

// The tests fill this by position, as in { "g", false, { earlier } }, so the order of id,
// adjustment, ownEffects, children and develop must stay as it is. Left-out trailing fields keep
// their defaults, which makes a layer without a develop layer the normal case.
struct FakeLayer {
    QString id;
    bool adjustment = false;
    std::vector<Effect> ownEffects;
    std::vector<std::shared_ptr<FakeLayer>> children;
    std::shared_ptr<FakeLayer> develop;
    QString identifier() const { return id; }
    bool isAdjustmentLayer() const { return adjustment; }
    bool containsDevelop() const { return bool(develop); }
    std::shared_ptr<FakeLayer> developLayer() const { return develop; }
    const std::vector<Effect>& effects() const { return ownEffects; }
    const std::vector<std::shared_ptr<FakeLayer>>& subLayers() const { return children; }
};
using Layer = std::shared_ptr<FakeLayer>;

Parameter parameter(const QString& id, double multiplier = 1)
{
    return std::make_shared<FakeParameter>(FakeParameter { id, 0, multiplier });
}

// Builds layer, develop layer, then two sublayers with the lens one second. That sublayer holds
// two effects, again with the wanted one second. A look-up that just took the first sublayer or
// the first effect would therefore fail. There is a defringe parameter but none for chromatic
// aberration.
Layer layerWithLensCorrection(Parameter distortion)
{
    auto lens = std::make_shared<FakeLayer>();
    lens->id = KRCommon::kLensCorrectionSubLayerIdentifier;
    lens->ownEffects = { std::make_shared<FakeEffect>(FakeEffect { "First" }),
        std::make_shared<FakeEffect>(
            FakeEffect { "LensCorrection", { distortion, parameter("DefringeOn") } }) };
    auto develop = std::make_shared<FakeLayer>();
    develop->children = { std::make_shared<FakeLayer>(FakeLayer { "Other" }), lens };
    auto layer = std::make_shared<FakeLayer>();
    layer->develop = develop;
    return layer;
}

TEST(KRCommonLensCorrection, SwitchesGoThroughTheParameterAndReadBack)
{
    // With a multiplier of 3, switching on must write 3. A multiplier of 1 could not tell this
    // from a plain write of 1.
    auto distortion = parameter("AutoLensCorrectionOn", 3);
    Layer layer = layerWithLensCorrection(distortion);
    EXPECT_EQ(
        KRCommon::lensCorrectionEffectForLayer(layer)->identifier(), "LensCorrection"); // the last effect
    EXPECT_FALSE(KRCommon::fixLensDistortionEnabledForLayer(layer));
    KRCommon::setFixLensDistortionEnabled(true, layer);
    EXPECT_DOUBLE_EQ(distortion->value(), 3); // its discrete multiplier
    EXPECT_TRUE(KRCommon::fixLensDistortionEnabledForLayer(layer));
    KRCommon::setFixLensDistortionEnabled(false, layer);
    EXPECT_DOUBLE_EQ(distortion->value(), 0);
    // One write for each of the two setter calls; reading the switch back must not write.
    EXPECT_EQ(distortion->sets, 2);
    // No such parameter: nothing happens, the switch reads off.
    KRCommon::setRemoveChromaticAberrationEnabled(true, layer);
    EXPECT_FALSE(KRCommon::removeChromaticAberrationEnabledForLayer(layer));
}

TEST(KRCommonLensCorrection, AdjustmentLayersAndLayersWithoutDevelopHaveNone)
{
    Layer layer = layerWithLensCorrection(parameter("AutoLensCorrectionOn"));
    // The develop layer is still attached, so the flag alone must be enough to hide the effect.
    layer->adjustment = true;
    EXPECT_EQ(KRCommon::lensCorrectionEffectForLayer(layer), nullptr);
    auto plain = std::make_shared<FakeLayer>();
    EXPECT_EQ(KRCommon::lensCorrectionEffectForLayer(plain), nullptr);
    EXPECT_FALSE(KRCommon::defringeEnabledForLayer(plain));
    KRCommon::setDefringeEnabled(true, plain); // never creates anything
    EXPECT_EQ(plain->develop, nullptr);
}

// The tree is root with children a and b, and g below a. Exposure sits on both root and a, and
// root's own must win. Vignette sits on g and on b: depth first visits root, a, g and finds the
// one on g, while a search level by level would reach b first.
TEST(KRCommonEffects, OwnEffectsFirstThenSublayersDepthFirst)
{
    auto own = std::make_shared<FakeEffect>(FakeEffect { "Exposure" });
    auto deep = std::make_shared<FakeEffect>(FakeEffect { "Exposure" });
    auto later = std::make_shared<FakeEffect>(FakeEffect { "Vignette" });
    auto earlier = std::make_shared<FakeEffect>(FakeEffect { "Vignette", {}, { parameter("Amount") } });
    auto grandchild = std::make_shared<FakeLayer>(FakeLayer { "g", false, { earlier } });
    auto first = std::make_shared<FakeLayer>(FakeLayer { "a", false, { deep }, { grandchild } });
    auto second = std::make_shared<FakeLayer>(FakeLayer { "b", false, { later } });
    auto root = std::make_shared<FakeLayer>(FakeLayer { "root", false, { own }, { first, second } });

    EXPECT_EQ(KRCommon::effectWithEffectIdentifier("Exposure", root), own);
    EXPECT_EQ(
        KRCommon::effectWithEffectIdentifier("Vignette", root), earlier); // the first sublayer tree wins
    EXPECT_EQ(KRCommon::effectWithEffectIdentifier("Missing", root), nullptr);
    // Found among the ungrouped parameters.
    EXPECT_EQ(KRCommon::effectParameterWithIdentifier("Amount", "Vignette", root), earlier->ungrouped[0]);
    // Amount exists in the tree, but under Vignette. The parameter is looked for only in the
    // effect that was named.
    EXPECT_EQ(KRCommon::effectParameterWithIdentifier("Amount", "Exposure", root), nullptr);
}

struct EmbeddedHost : KRCommonEnvironment {
    bool isEmbeddedHost() const override { return true; }
};

// Goes through three states: default environment, embedded host, and plugin mode set by command
// line arguments. Installing nullptr brings the default back, and an empty argument list ends
// plugin mode. The checks are EXPECT, not ASSERT, so a failure still lets the restoring calls run
// and later tests start from the defaults.
TEST(KRCommonEnvironment, PluginsMenuFollowsTheHost)
{
    EXPECT_TRUE(KRCommon::pluginsMenuAvailable());
    KRCommonEnvironment::install(std::make_shared<EmbeddedHost>());
    EXPECT_FALSE(KRCommon::pluginsMenuAvailable());
    KRCommonEnvironment::install(nullptr);
    EXPECT_TRUE(KRCommon::pluginsMenuAvailable());
    // A host's round trip has no Plug-ins menu either.
    QXSPluginModeManager::resetSharedManagerForTesting({ "app", "-QXPluginMode", "-QXLightroomPluginOwner" });
    EXPECT_TRUE(KRCommonEnvironment::current().isPluginRunning());
    EXPECT_FALSE(KRCommon::pluginsMenuAvailable());
    QXSPluginModeManager::resetSharedManagerForTesting({});
    EXPECT_TRUE(KRCommon::pluginsMenuAvailable());
}

// Kinds 0 and 1 act on the vertical bar and set the right margin, 2 and 3 on the horizontal bar
// and set the bottom one. The even kind of each pair gives 7, the odd one -2.
TEST(KRCommonScrollers, KindsChooseTheBarAndItsInset)
{
    struct Case {
        quint64 kind;
        bool vertical;
        QMargins insets;
    };
    const Case cases[] = {
        { 0, true, { 0, 0, 7, 0 } }, { 1, true, { 0, 0, -2, 0 } }, { 2, false, { 0, 0, 0, 7 } },
        { 3, false, { 0, 0, 0, -2 } }, { 7, true, { 0, 0, 7, 0 } }, // unknown kinds act as 0
    };
    for (const Case& c : cases) {
        // A new area for each case, since the inset stays on the bar as a property and would
        // otherwise show up in the next case.
        QScrollArea area;
        KRCommon::applyScroller(c.kind, &area);
        QScrollBar* bar = c.vertical ? area.verticalScrollBar() : area.horizontalScrollBar();
        QScrollBar* other = c.vertical ? area.horizontalScrollBar() : area.verticalScrollBar();
        EXPECT_EQ(bar->property("qxScrollerInsets").value<QMargins>(), c.insets) << c.kind;
        // An unset property reads as an invalid variant, which differs from one set to zero
        // margins.
        EXPECT_FALSE(other->property("qxScrollerInsets").isValid()) << c.kind;
    }
}

TEST(KRCommonFiles, RawDetectionAndPaths)
{
    // The extension is that of a RAW format, but a file that can't be read must not count as one.
    EXPECT_FALSE(KRCommon::isRawImage("/nonexistent/photo.nef"));
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    // Closing flushes the buffered text, so the check below reads the content and not an empty
    // file.
    file.close();
    EXPECT_FALSE(KRCommon::isRawImage(text));
    // The engine decides: a DNG under a name the type database does not know is RAW,
    // a JPEG is not.
    const std::string dng = dir.filePath("frame.bin").toStdString();
    ASSERT_TRUE(fixtures::writeDng(dng, 16, 12, fixtures::gradient(16, 12)));
    EXPECT_TRUE(KRCommon::isRawImage(QString::fromStdString(dng)));
    const std::string jpeg = dir.filePath("frame.jpg").toStdString();
    ASSERT_TRUE(fixtures::writeJpeg(jpeg, 16, 12, fixtures::gradient(16, 12)));
    EXPECT_FALSE(KRCommon::isRawImage(QString::fromStdString(jpeg)));
    // Only the ends of the paths are compared, as the leading part depends on where the program
    // runs.
    EXPECT_TRUE(KRCommon::tiffHelperLaunchPath().endsWith("/TiffPacker"));
    EXPECT_TRUE(KRCommon::sampleImageFolderPath().endsWith("Resources/Sample Image"));
    EXPECT_EQ(KRCommon::applicationName(), "Zevrane");
}

} // namespace

#include <QApplication>
#include <QImage>
#include <QMessageBox>

namespace {

// Closes the message boxes now on screen and returns how many there were. This relies on the alert
// not blocking: validateURLs has to return while its box is still open. Boxes already closed but
// not yet deleted are skipped by the visibility check, so each alert is counted once.
int closeAlerts()
{
    int closed = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            box->close();
            ++closed;
        }
    return closed;
}

// Needs the default environment to be current, which the menu test above restores. Each refusal of
// a given image must raise exactly one alert, and closing it at once keeps the next count at one.
TEST(KRCommonEnvironment, TheDefaultImageCheckWantsReadableMatchingImages)
{
    QTemporaryDir dir;
    auto save = [&](const QString& name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        // A new QImage has undefined pixels until it is filled.
        image.fill(Qt::darkGray);
        EXPECT_TRUE(image.save(dir.filePath(name)));
        return QUrl::fromLocalFile(dir.filePath(name));
    };
    // c differs from a by 4 pixels in width only, which is enough for a refusal.
    const QUrl a = save("a.png", { 64, 48 }), b = save("b.png", { 64, 48 }), c = save("c.png", { 60, 48 });
    KRCommonEnvironment& environment = KRCommonEnvironment::current();
    EXPECT_TRUE(environment.validateURLs({ a, b }, nullptr));
    EXPECT_EQ(closeAlerts(), 0);
    EXPECT_FALSE(environment.validateURLs({ a, c }, nullptr));
    EXPECT_EQ(closeAlerts(), 1);
    EXPECT_FALSE(environment.validateURLs({ QUrl::fromLocalFile(dir.filePath("missing.png")) }, nullptr));
    EXPECT_EQ(closeAlerts(), 1);
    EXPECT_FALSE(environment.validateURLs({}, nullptr));
}

} // namespace
