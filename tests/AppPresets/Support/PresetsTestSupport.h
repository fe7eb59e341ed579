/*
 * Builds preset dictionaries from the inside out and supplies loaded documents to try them on.
 * Parameter entries go into effect entries, those into layer entries, and a list of layers becomes
 * a preset, which can also be stored through the preset service. Lookup helpers then find effects,
 * parameters and file paths on the live layers and give null or empty when something is absent.
 * The fixture registers the periphery classes before a test opens a document. Its settle step
 * belongs after each change, before results are read.
 */
#pragma once

// Documents, layers and preset dictionaries for the presets tests: a real document on a small
// JPEG, catalogue filters, and resource files in the test's folder.

#include "Classes/Document/Periphery/QXDocumentPeripheryRegistration.h"
#include "tests/AppDocument/DocumentTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/ravx/fixtures/Fixtures.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetService.h"

#include <QImage>
#include <QVariantMap>

namespace presetstest {

using Layer = std::shared_ptr<QXIPLayer>;

// These three names belong together: the layer, its effect and the effect's parameter, nested in
// that order by `texturePresetDict`. Being inline, they are one object shared by all test files
// that include the header.
inline const QString kTextureLayer = QStringLiteral("TextureOverlayAdjustmentLayer");
inline const QString kTextureEffect = QStringLiteral("RAVXTextureOverlayEffect");
inline const QString kTextureParameter = QStringLiteral("Texture");

// One parameter entry as presets store it.
inline QVariantMap parameterEntry(const QVariant& value, quint64 type = 0, const QVariant& data = {})
{
    // The type is written in every case, even as 0, while value and data are left out when
    // invalid. An entry made from an invalid value alone therefore holds just the type key.
    QVariantMap entry { { QStringLiteral("OptionalDataType"), type } };
    if (value.isValid())
        entry.insert(QStringLiteral("Value"), value);
    if (data.isValid())
        entry.insert(QStringLiteral("OptionalData"), data);
    return entry;
}

inline QVariantMap effectEntry(const QString& identifier, const QVariantMap& parameters)
{
    return { { QStringLiteral("Identifier"), identifier }, { QStringLiteral("Parameters"), parameters } };
}

inline QVariantMap layerEntry(const QString& identifier, const QVariantList& effects = {}, const QVariantMap& extra = {})
{
    // The extra keys go in first, so an "Identifier" or "Effects" among them is overwritten by the
    // arguments.
    QVariantMap entry = extra;
    entry.insert(QStringLiteral("Identifier"), identifier);
    entry.insert(QStringLiteral("Effects"), effects);
    return entry;
}

inline QVariantMap presetDict(const QVariantList& layers, const std::optional<QVariantMap>& resources = std::nullopt)
{
    QVariantMap dict { { QStringLiteral("AdjustmentLayers"), layers } };
    // No resources and empty resources are different cases: without the argument the key is
    // absent, with an empty map it is present and empty.
    if (resources)
        dict.insert(QStringLiteral("CachedResources"), *resources);
    return dict;
}

// A texture-overlay filter whose texture names `key` (type 5, with the stored file name).
inline QVariantMap texturePresetDict(const QString& key, const QVariantMap& resources, const QString& origName = {})
{
    // Both keys are written even when no original name is given; that entry then holds an empty
    // string.
    const QVariantMap data { { QXIPParameter::kQXParameterOptionalDataPathKey, key },
                             { QXIPParameter::kQXParameterOptionalDataOrigFileNameKey, origName } };
    const QVariantMap parameters { { kTextureParameter, parameterEntry(1.0, QXIPParameter::OptionalDataFileInfo, data) } };
    // The result is one layer with one effect with one parameter, and `resources` is passed even
    // when empty, so "CachedResources" is present here.
    return presetDict({ layerEntry(kTextureLayer, { effectEntry(kTextureEffect, parameters) }) }, resources);
}

inline std::shared_ptr<QXIPEffect> effectOf(const Layer& layer, const QString& idForPreset)
{
    // The first effect with the identifier wins, so a second one of the same kind is not reachable
    // through this helper.
    for (const auto& effect : layer->effects())
        if (effect->idForPreset() == idForPreset)
            return effect;
    return nullptr;
}

inline std::shared_ptr<QXIPParameter> parameterOf(const Layer& layer, const QString& idForPreset, const QString& identifier)
{
    const auto effect = effectOf(layer, idForPreset);
    // Null can mean that the effect is missing, so a test that must tell the cases apart has to
    // call `effectOf` itself.
    return effect ? effect->parameterWithIdentifier(identifier) : nullptr;
}

// The path the optional data of a file parameter names, or empty.
inline QString optionalDataPath(const std::shared_ptr<QXIPParameter>& parameter)
{
    if (!parameter || !parameter->optionalData())
        return {};
    const QVariant data = *parameter->optionalData();
    // The path is stored in two shapes: a plain string for the file path type, otherwise a map
    // with the path under its key. Data that is not a map converts to an empty one and yields an
    // empty path.
    if (parameter->optionalDataType() == QXIPParameter::OptionalDataFilePath)
        return data.toString();
    return data.toMap().value(QXIPParameter::kQXParameterOptionalDataPathKey).toString();
}

inline QStringList identifiers(const QList<Layer>& layers)
{
    // Layer order and repeated identifiers are kept, so comparing two lists also checks order and
    // count.
    QStringList ids;
    for (const auto& layer : layers)
        ids << layer->identifier();
    return ids;
}

// A preset of the user's group "Custom" with these adjustment layers, as the store keeps it.
inline std::shared_ptr<QXPreset> storeUserPreset(const QString& name,
                                                 const QStringList& layerIds = { QStringLiteral("LightAdjustmentLayer") })
{
    QVariantList layers;
    for (const QString& id : layerIds)
        layers << layerEntry(id);
    QVariantMap dictionary = presetDict(layers);
    // The identifier is derived from the name, so storing the same name twice passes the same
    // identifier to the service.
    dictionary.insert(QXPreset::kIdentifierKey, QXPreset::identifierForName(name));
    const QString uuid = QXPresetService::createPresetWithDic(dictionary);
    // An empty uuid means nothing was stored and gives null. Otherwise the preset is read back
    // through the service, so tests get the stored form and not the dictionary built here.
    return uuid.isEmpty() ? nullptr : QXPresetService::extractPresetWithUUID(uuid);
}

// A document fixture whose documents get their processor view model. The files its helpers write
// lie at paths from the base fixture's `file`.
class PresetsTest : public documenttest::DocumentTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, and the registration must be done before the test body
        // opens a document.
        DocumentTest::SetUp();
        // Documents make their processor view model, as in the application.
        qxdocumentperiphery::registerPeripheryClasses();
    }
    // A loaded document on a small JPEG.
    std::shared_ptr<QXDocument> openLoaded(const QString& name = QStringLiteral("photo.jpg"))
    {
        auto document = openImage(writeJpeg(name, 64, 64));
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns one. After a failed load the test therefore goes on with this document.
        EXPECT_TRUE(waitForLoad(document));
        settle(document);
        return document;
    }
    static void settle(const std::shared_ptr<QXDocument>& document)
    {
        const auto history = document->historyManager();
        // Waits until the history accepts registrations again; a document without a history passes
        // at once. The result is not checked, so running out of time does not fail the test here.
        testsupport::waitUntil([&] { return !history || !history->disableHistoryRegistration(); });
        // A short turn of the event loop lets queued notifications reach their receivers before
        // the test reads them.
        testsupport::spinEventLoop(20);
    }
    static Layer activeLayer(const std::shared_ptr<QXDocument>& document)
    {
        return document->imageProcessor()->activeIPLayer();
    }
    QString writePng(const QString& name, QColor colour = Qt::darkCyan)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = file(name);
        // The format is named outright, so the file is a PNG whatever its name ends in.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // A real camera profile, taken out of a small DNG that embeds one.
    QString writeProfile(const QString& name)
    {
        fixtures::DngOptions options;
        options.profile = fixtures::DngProfile {};
        // The DNG is only a carrier: it is written beside the profile under a longer name, so the
        // two paths cannot collide.
        const QString dng = file(name + QStringLiteral(".source.dng"));
        EXPECT_TRUE(fixtures::writeDng(dng.toStdString(), 32, 32, fixtures::gradient(32, 32), options));
        const QString path = file(name);
        EXPECT_TRUE(QXImageUtils::extractDcpFromDng(dng, path));
        return path;
    }
    QString writeBytes(const QString& name, const QByteArray& bytes)
    {
        const QString path = file(name);
        // There is no explicit close: the file closes and flushes as it goes out of scope, so the
        // bytes are on disk when the caller uses the path.
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
};

} // namespace presetstest
