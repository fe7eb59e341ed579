// The preset-to-layers builder against the shipped catalogue: what a stored dictionary becomes,
// how values go through the mappers, and which files a build may touch.

#include "Support/PresetsTestSupport.h"

#include "Classes/Presets/QXLayerManager.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/Services/ImageIO/QXDCPHelper.h"
#include "QXCore/Services/ImageIO/QXExifInfo.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "ravx/processor/ImageLayer.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

using namespace presetstest;

namespace {

// An unattached image layer; RAW when asked, so the catalogue builds its RAW variants for it.
std::shared_ptr<QXIPImageLayer> pictureLayer(bool raw)
{
    // The two ramps start at 0 and end at 15/16 and 11/12, so no sample reaches 1.0, and the third
    // channel stays at 0.5.
    auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 16, 12 });
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            data->at(x, y) = ravx::PixelRGB<float> { x / 16.0f, y / 12.0f, 0.5f };
    auto layer = std::make_shared<QXIPImageLayer>(std::make_shared<ravx::ImageLayer>(ravx::Image::create(data)));
    QXExifInfo info;
    // The flag is set before the info goes to the layer, so the layer gets it whether or not it
    // keeps its own copy.
    info.setIsRaw(raw);
    layer->setExifInfo(info);
    return layer;
}

// Lists plain files only. QDir gives an empty list for a folder that does not exist, so "no
// profile copied" also holds when the folder was never made.
QStringList userProfiles()
{
    return QDir(QXDCPHelper::userDCPsPath()).entryList(QDir::Files);
}

} // namespace

// Adds no state of its own. gtest makes a new fixture object for each test, so every test builds
// its own layers and documents.
class LayerManagerTest : public PresetsTest {};

// The builder must cope with a dictionary without any keys, with an empty layer list, and with a
// list that mixes a plain string and a real entry.
TEST_F(LayerManagerTest, MissingOrEmptyLayerListsBuildNothing)
{
    const auto target = pictureLayer(false);
    EXPECT_TRUE(QXLayerManager::createLayersWithPresetDict({}, target, false).isEmpty());
    EXPECT_TRUE(QXLayerManager::createLayersWithPresetDict(presetDict({}), target, false).isEmpty());
    // A malformed entry is skipped, the good one still built.
    const auto layers = QXLayerManager::createLayersWithPresetDict(
        presetDict({ QStringLiteral("junk"), layerEntry(QStringLiteral("LightAdjustmentLayer")) }), target, false);
    // Comparing the whole identifier list shows two things at once: the bad entry left no
    // placeholder behind, and it did not stop the entry after it.
    EXPECT_EQ(identifiers(layers), QStringList { QStringLiteral("LightAdjustmentLayer") });
}

// The same layer is built three times: without a "Sublayers" key, with an empty list, and with one
// entry. A missing key and an empty list must not be treated alike: the first keeps the
// catalogue's sublayers, the second removes them.
TEST_F(LayerManagerTest, StoredSublayersReplaceTheCatalogueDefaults)
{
    const auto target = pictureLayer(false);
    const QString dodge = QStringLiteral("DodgeBurnAdjustmentLayer");
    const auto defaults = QXLayerManager::createLayersWithPresetDict(presetDict({ layerEntry(dodge) }), target, false);
    ASSERT_EQ(defaults.size(), 1);
    // This also guards the next check. If the catalogue gave this layer no sublayers, the empty
    // stored list would seem to work without doing anything.
    EXPECT_FALSE(defaults[0]->layers().isEmpty()) << "the catalogue's own sublayers";

    // A "Sublayers" value has the same shape as a whole preset dictionary, so presetDict serves
    // for the nested level too.
    const QVariantMap empty { { QStringLiteral("Sublayers"), presetDict({}) } };
    const auto none = QXLayerManager::createLayersWithPresetDict(presetDict({ layerEntry(dodge, {}, empty) }), target, false);
    ASSERT_EQ(none.size(), 1);
    EXPECT_TRUE(none[0]->layers().isEmpty()) << "an empty stored list means no sublayers at all";

    const QVariantMap one { { QStringLiteral("Sublayers"), presetDict({ layerEntry(QStringLiteral("LightAdjustmentLayer")) }) } };
    const auto nested = QXLayerManager::createLayersWithPresetDict(presetDict({ layerEntry(dodge, {}, one) }), target, false);
    ASSERT_EQ(nested.size(), 1);
    // Exactly one identifier is expected, so the stored list takes the place of the defaults and
    // is not added to them.
    EXPECT_EQ(identifiers(nested[0]->layers()), QStringList { QStringLiteral("LightAdjustmentLayer") });
}

// A stored number may pass through a parameter's mapper once or twice, depending on the effect
// identifier it was stored under. The expected numbers come from the mapper the catalogue itself
// attaches, so a change to the mapping formula does not break the test, but a change in the number
// of passes does.
TEST_F(LayerManagerTest, ValuesGoThroughTheMappersByTheStoredIdentifier)
{
    // A RAW picture is needed here: the mapper asserted below is the one attached to the
    // temperature of a RAW layer.
    const auto target = pictureLayer(true);
    const QString layerId = QStringLiteral("WhiteBalanceAdjustmentLayer");
    const QString plainEffect = QStringLiteral("RAVXWhiteBalanceEffect");
    const QString temperature = QStringLiteral("Temperature");
    const double stored = 40.0;

    // The catalogue's own mapper for the RAW temperature.
    const auto reference = QXLayerManager::createLayersWithPresetDict(presetDict({ layerEntry(layerId) }), target, false);
    ASSERT_EQ(reference.size(), 1);
    const auto mapped = parameterOf(reference[0], plainEffect, temperature);
    ASSERT_TRUE(mapped);
    ASSERT_TRUE(mapped->valueMapper()) << "the RAW white balance maps its temperature";
    // One pass with false, against a pass with true whose result then goes through the pass with
    // false. The order matters, because the second pass takes the output of the first.
    const double ownOnly = mapped->valueMapper()(false, stored);
    const double both = mapped->valueMapper()(false, mapped->valueMapper()(true, stored));
    // The gap of 1.0 is a thousand times the 1e-3 tolerance used below, so a value that took the
    // wrong road cannot pass by accident.
    ASSERT_GT(std::abs(ownOnly - both), 1.0) << "the two roads must differ for the test to tell them apart";

    struct Case {
        QString storedIdentifier;
        double expected;
    };
    // Both cases store 40 for the same parameter and differ only in the effect identifier: the RAW
    // name expects both passes, the plain name only the last one.
    for (const Case& c : { Case { QStringLiteral("RAVXRawWhiteBalanceEffect"), both }, Case { plainEffect, ownOnly } }) {
        const QVariantMap parameters { { temperature, parameterEntry(stored) } };
        const auto layers = QXLayerManager::createLayersWithPresetDict(
            presetDict({ layerEntry(layerId, { effectEntry(c.storedIdentifier, parameters) }) }), target, false);
        ASSERT_EQ(layers.size(), 1);
        // The lookup uses the plain effect name in both cases, so a value stored under the RAW
        // name must also end up in the plain effect.
        const auto parameter = parameterOf(layers[0], plainEffect, temperature);
        ASSERT_TRUE(parameter) << c.storedIdentifier.toStdString();
        EXPECT_NEAR(parameter->value(), c.expected, 1e-3) << c.storedIdentifier.toStdString();
        // The value alone is not enough; a parameter filled from the dictionary must also carry
        // this mark.
        EXPECT_TRUE(parameter->fillFromPreset());
    }

    // The old structure name is matched to the HDR structure, through its own mapper only.
    const auto plain = pictureLayer(false);
    const QString hdrEffect = QStringLiteral("RAVXStructureHDREffect");
    const auto fresh = QXLayerManager::createLayersWithPresetDict(
        presetDict({ layerEntry(QStringLiteral("StructureHDRAdjustmentLayer")) }), plain, false);
    ASSERT_EQ(fresh.size(), 1);
    const auto hdrEffectObject = effectOf(fresh[0], hdrEffect);
    ASSERT_TRUE(hdrEffectObject);
    ASSERT_FALSE(hdrEffectObject->parameters().isEmpty());
    // The parameter is taken from a freshly built effect, so the test does not depend on what the
    // catalogue calls it or on how many there are.
    const auto first = hdrEffectObject->parameters().first();
    // With a mapper the stored 0.25 must arrive after a single pass with false; without one it
    // must arrive unchanged as 0.25.
    const double wanted = first->valueMapper() ? first->valueMapper()(false, 0.25) : 0.25;
    // The effect is stored under the old name but looked up below under the HDR name, while the
    // parameter identifier is the same on both sides. If the builder matched effects by exact name
    // only, the value would not get through.
    const auto structure = QXLayerManager::createLayersWithPresetDict(
        presetDict({ layerEntry(QStringLiteral("StructureHDRAdjustmentLayer"),
                                { effectEntry(QStringLiteral("RAVXStructureEffect"),
                                              { { first->identifier(), parameterEntry(0.25) } }) }) }),
        plain, false);
    const auto filled = parameterOf(structure[0], hdrEffect, first->identifier());
    ASSERT_TRUE(filled);
    EXPECT_NEAR(filled->value(), wanted, 1e-6);
}

// A first build without settings finds a real effect and parameter; a second build then stores
// settings and a valueless entry against them. That way the test names no effect or parameter of
// the light layer itself.
TEST_F(LayerManagerTest, LayerSettingsAndAMissingValue)
{
    const auto target = pictureLayer(false);
    const QString light = QStringLiteral("LightAdjustmentLayer");
    const auto fresh = QXLayerManager::createLayersWithPresetDict(presetDict({ layerEntry(light) }), target, false);
    ASSERT_EQ(fresh.size(), 1);
    ASSERT_FALSE(fresh[0]->effects().isEmpty());
    const auto effect = fresh[0]->effects().first();
    ASSERT_FALSE(effect->parameters().isEmpty());
    // A parameter whose default is not 0, so "missing Value" is seen to set 0.
    std::shared_ptr<QXIPParameter> probe;
    // There is no break, so the last match wins. Parameters with a mapper are passed over because
    // a mapper could turn 0 into another number. If nothing matches, probe stays null and the
    // checks on it are left out.
    for (const auto& parameter : effect->parameters())
        if (parameter->value() != 0.0 && !parameter->valueMapper())
            probe = parameter;
    // These are keys of the layer entry itself, not effect parameters, and each one is read back
    // below through the layer's own getter.
    const QVariantMap settings { { QStringLiteral("Enabled"), false }, { QStringLiteral("Amount"), 0.5 },
                                 { QStringLiteral("BlendModeIdentifier"), QStringLiteral("Multiply") } };
    QVariantMap parameters;
    // The parameter's key is present and only its value is an invalid QVariant. That differs from
    // leaving the parameter out: here the default has to be overwritten with 0.
    if (probe)
        parameters.insert(probe->identifier(), parameterEntry(QVariant()));
    // The effect is stored under idForPreset(), the identifier that the lookup of the probe uses
    // again further down.
    const auto layers = QXLayerManager::createLayersWithPresetDict(
        presetDict({ layerEntry(light, { effectEntry(effect->idForPreset(), parameters) }, settings) }), target, false);
    ASSERT_EQ(layers.size(), 1);
    EXPECT_FALSE(layers[0]->isEnabled());
    EXPECT_DOUBLE_EQ(layers[0]->amount(), 0.5);
    EXPECT_EQ(layers[0]->blendMode()->identifier(), QStringLiteral("Multiply"));
    if (probe) {
        EXPECT_EQ(parameterOf(layers[0], effect->idForPreset(), probe->identifier())->value(), 0.0);
    }
    // An unknown layer identifier still gives a (plain) layer.
    EXPECT_EQ(QXLayerManager::createLayersWithPresetDict(presetDict({ layerEntry(QStringLiteral("NoSuchLayer")) }),
                                                         target, false)
                  .size(),
              1);
}

// The last argument of the builder switches thumbnail mode on. In this mode the parameter points
// straight at a file from the resource table, and the build must leave the texture history and the
// profile folder as they were.
TEST_F(LayerManagerTest, ThumbnailModeTakesTheSmallCopiesAndCopiesNothing)
{
    const auto document = openLoaded();
    const auto target = activeLayer(document);
    const auto history = document->historyManager();
    const QString full = writePng(QStringLiteral("full.png"));
    const QString small = writePng(QStringLiteral("small.png"), Qt::red);
    const QString key = QStringLiteral("/somewhere/texture.png");

    struct Case {
        QString suffix; // empty: no small copy
        QString expected;
    };
    // Both spellings of the suffix are keys the builder has to accept, so the first one is not a
    // slip to tidy up.
    for (const Case& c : { Case { QStringLiteral("_tumb"), small }, Case { QStringLiteral("_thumb"), small },
                           Case { QString(), full } }) {
        // The suffix goes after the whole key, extension included. In the first case the table
        // holds "/somewhere/texture.png" for the full file and "/somewhere/texture.png_tumb" for
        // the small one, and the small one must win. Without a suffixed key the full file is the
        // fallback.
        QVariantMap resources { { key, full } };
        if (!c.suffix.isEmpty())
            resources.insert(key + c.suffix, small);
        const auto layers = QXLayerManager::createLayersWithPresetDict(texturePresetDict(key, resources), target, true);
        ASSERT_EQ(layers.size(), 1);
        EXPECT_EQ(optionalDataPath(parameterOf(layers[0], kTextureEffect, kTextureParameter)), c.expected)
            << c.suffix.toStdString();
    }
    // The last case of the loop did resolve to the full file, so this shows that even a used
    // texture is not taken into the history.
    EXPECT_FALSE(history->cachedPathForTextureWithPath(full).has_value()) << "no history copy for a thumbnail";

    // Nor a camera profile.
    const QString profile = writeBytes(QStringLiteral("camera.dcp"), "not really a profile");
    // The returned layers are dropped on purpose; only the effect on the profile folder matters
    // here.
    QXLayerManager::createLayersWithPresetDict(texturePresetDict(key, { { key, profile } }, QStringLiteral("Cam.dcp")),
                                               target, true);
    EXPECT_TRUE(userProfiles().isEmpty());
}

// In normal mode a stored path is only a key into the resource table. The file found there is
// copied into the document's history, and the parameter gets the path of that copy.
TEST_F(LayerManagerTest, ResourcesResolveToHistoryCopiesOnlyFromTheTable)
{
    const auto document = openLoaded();
    const auto target = activeLayer(document);
    const auto history = document->historyManager();
    const QString inside = writePng(QStringLiteral("inside.png"));
    const QString key = QStringLiteral("/stored/texture.png");

    const auto layers = QXLayerManager::createLayersWithPresetDict(texturePresetDict(key, { { key, inside } }), target, false);
    // value(0) gives a null pointer when the list is empty, where an index would read past the
    // end.
    const QString resolved = optionalDataPath(parameterOf(layers.value(0), kTextureEffect, kTextureParameter));
    // The fallback "none" keeps two failures from matching: with no history copy and an empty
    // resolved path, the comparison still fails.
    EXPECT_EQ(resolved, history->cachedPathForTextureWithPath(inside).value_or(QStringLiteral("none")));

    // A stored path the table does not hold is never followed.
    const QString outside = writePng(QStringLiteral("outside.png"));
    // The file at this path really exists and only the table is empty, so the path is refused for
    // its missing entry and not for a missing file.
    const auto stray = QXLayerManager::createLayersWithPresetDict(texturePresetDict(outside, {}), target, false);
    EXPECT_NE(optionalDataPath(parameterOf(stray.value(0), kTextureEffect, kTextureParameter)), outside);
    EXPECT_FALSE(history->cachedPathForTextureWithPath(outside).has_value());
}

// The same rule for a preset stored as a package on disk: a table entry that climbs out with ".."
// is not followed, so the file is neither used nor copied.
TEST_F(LayerManagerTest, APackageResourceOutsideThePackageCopiesNothing)
{
    const auto document = openLoaded();
    const auto target = activeLayer(document);
    const QString outside = writePng(QStringLiteral("secret.png"));
    // A hand-made package whose table points out of it.
    const QString package = file(QStringLiteral("Hostile.zvp"));
    // mkpath also creates "Contents", the folder the preset file is saved into below.
    ASSERT_TRUE(QDir().mkpath(package + QStringLiteral("/Contents/resources")));
    QVariantMap dict = texturePresetDict(outside, { { outside, QStringLiteral("/../../secret.png") } });
    QXPreset writer(dict);
    ASSERT_TRUE(writer.saveAsFileAtPath(package + QStringLiteral("/Contents/preset.zvp")));
    // The preset is written to disk and read back through the package folder, so the build gets a
    // preset that knows its package and not just a dictionary.
    const auto preset = QXPreset::presetWithPath(package);
    ASSERT_TRUE(preset);

    const auto layers = QXLayerManager::createLayersWithPreset(*preset, target);
    // Only the resource is dropped. The layer itself must still be built.
    ASSERT_EQ(layers.size(), 1);
    EXPECT_NE(optionalDataPath(parameterOf(layers[0], kTextureEffect, kTextureParameter)), outside);
    // Checked apart from the parameter, because a copy could be made even when the parameter ends
    // up pointing elsewhere.
    EXPECT_FALSE(document->historyManager()->cachedPathForTextureWithPath(outside).has_value());
}

// First the rule that turns a stored file name into a profile name, then real builds that show
// which files reach the profile folder and under what name.
TEST_F(LayerManagerTest, ProfilesAreCopiedUnderTheirBaseNameInsideTheProfileFolder)
{
    struct Case {
        QString stored;
        QString expected;
    };
    // Folders and the extension are dropped, the latter in any letter case: "../x" gives "x" and
    // "/abs/Camera.DCP" gives "Camera". Leading dots become underscores, so ".hidden.dcp" gives
    // "_hidden" and ".." gives "__". An empty name stays empty.
    for (const Case& c : { Case { QStringLiteral("../x"), QStringLiteral("x") },
                           Case { QStringLiteral("/abs/Camera.DCP"), QStringLiteral("Camera") },
                           Case { QStringLiteral(".hidden.dcp"), QStringLiteral("_hidden") },
                           Case { QStringLiteral(".."), QStringLiteral("__") }, Case { QString(), QString() } })
        EXPECT_EQ(QXLayerManager::profileNameFromFileName(c.stored), c.expected) << c.stored.toStdString();

    const auto document = openLoaded();
    const auto target = activeLayer(document);
    const QString key = QStringLiteral("/stored/camera.dcp");
    // Bytes that only call themselves a profile are never copied as one.
    const QString garbage = writeBytes(QStringLiteral("garbage.dcp"), "profile bytes");
    // The table entry resolves and "y" is a harmless name, so only the file's content can be the
    // reason for the refusal.
    QXLayerManager::createLayersWithPresetDict(texturePresetDict(key, { { key, garbage } }, QStringLiteral("y")), target, false);
    // This has to be checked before the real profile is copied below, after which the folder is no
    // longer empty.
    EXPECT_TRUE(userProfiles().isEmpty());

    const QString profile = writeProfile(QStringLiteral("packaged.dcp"));
    const auto layers = QXLayerManager::createLayersWithPresetDict(
        texturePresetDict(key, { { key, profile } }, QStringLiteral("../x")), target, false);
    // The stored "../x" arrives as "x.dcp", and the exact list also shows that the refused "y"
    // left nothing behind.
    EXPECT_EQ(userProfiles(), QStringList { QStringLiteral("x.dcp") });
    // An uncleaned name would land one folder up, where userProfiles() does not look, so that
    // place is checked separately.
    EXPECT_FALSE(QFileInfo::exists(QXDCPHelper::userDCPsPath() + QStringLiteral("/../x.dcp")));
    // The parameter points at the history's copy of the copied profile, never at the package.
    const QString resolved = optionalDataPath(parameterOf(layers.value(0), kTextureEffect, kTextureParameter));
    // An empty path would also differ from the packaged one, so the next check means something
    // only after this one.
    EXPECT_FALSE(resolved.isEmpty());
    EXPECT_NE(resolved, profile);
}
