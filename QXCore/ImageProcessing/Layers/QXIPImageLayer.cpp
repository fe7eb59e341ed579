/*
 * Keeps a photograph's develop filter as its first sublayer: built from the catalogue when first
 * asked for, hidden, kept out of the history and given the camera's default profile. Replacing,
 * adding and removing sublayers all treat that filter apart from the others. The EXIF summary,
 * read when needed and cached under a mutex, decides isRaw() and the profile. developLayer()
 * builds the filter when the base class finds none, so methods that must not cause this call
 * QXIPLayer::developLayer() instead.
 */
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Effects/QXImageEffectID.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/Layers/QXLayerStateModelProtocol.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXDCPHelper.h"
#include "QXCore/Services/ImageIO/QXImageReader.h"
#include "ravx/core/Image.h"
#include "ravx/metadata/QuorbeckExifData.h"

QXIPImageLayer::QXIPImageLayer()
{
    cppLayer()->setTag(QXIPLayerFactory::engineTagForLayerType(QXIPLayerFactory::kQXLayerTypeImage));
}

// Registration is off for the duration: the develop filter is part of the photograph, not an edit.
namespace {
// The destructor switches registration on again instead of restoring an earlier state, so these
// scopes must not be nested: the inner one would end the silence of the outer. A null history is
// accepted.
class QuietHistory {
public:
    explicit QuietHistory(std::shared_ptr<QXHistoryManagerProtocol> history)
        : m_history(std::move(history))
    {
        if (m_history)
            m_history->setDisableHistoryRegistration(true);
    }
    ~QuietHistory()
    {
        if (m_history)
            m_history->setDisableHistoryRegistration(false);
    }
    QuietHistory(const QuietHistory&) = delete;
    QuietHistory& operator=(const QuietHistory&) = delete;

private:
    std::shared_ptr<QXHistoryManagerProtocol> m_history;
};
} // namespace

std::shared_ptr<QXIPLayer> QXIPImageLayer::developLayer() const
{
    // The base class has to be named here; the plain call would recurse.
    if (auto develop = QXIPLayer::developLayer())
        return develop;
    // Made on demand: asking for the develop filter is how a photograph gets one.
    return const_cast<QXIPImageLayer*>(this)->makeDevelopLayer();
}

std::shared_ptr<QXIPLayer> QXIPImageLayer::makeDevelopLayer()
{
    const QuietHistory quiet(historyManager());
    const auto develop = makeDevelopLayerCandidate();
    if (!develop)
        return nullptr;
    // Profile and hidden state are set before the insertion, so the filter enters the tree
    // finished. It goes to index 0, where setLayers() and removeLayer() expect it.
    applyDefaultDcpToDevelopLayer(develop);
    develop->setHidden(true);
    insertLayer(develop, 0);
    return develop;
}

std::shared_ptr<QXIPLayer> QXIPImageLayer::makeDevelopLayerCandidate() const
{
    // This layer is passed as superlayer so that the catalogue sees whether the photograph is RAW
    // and picks the matching effects. shared_from_this() needs a shared_ptr owner, so this can't
    // run from the constructor.
    auto self = std::const_pointer_cast<QXIPLayer>(shared_from_this());
    const auto develop
        = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(kQXDevelopLayerIdentifier, self);
    // A catalogue without this entry still answers a layer, hence the check of its kind. The
    // candidate is not inserted; update() uses one merely as a source of parameters.
    return develop && develop->isDevelopLayer() ? develop : nullptr;
}

bool QXIPImageLayer::isRaw() const
{
    const auto info = exifInfo();
    return info && info->isRaw();
}

std::shared_ptr<ravx::ImageLayer> QXIPImageLayer::imageLayer() const
{
    const auto& engine = cppLayer();
    if (!engine || engine->kind() != ravx::LayerKindImage)
        return nullptr;
    return std::dynamic_pointer_cast<ravx::ImageLayer>(engine);
}

std::shared_ptr<ravx::Image> QXIPImageLayer::cppSourceImage() const
{
    const auto engine = imageLayer();
    return engine ? engine->getSourceImage() : nullptr;
}

std::optional<QXExifInfo> QXIPImageLayer::exifInfo() const
{
    {
        // The lock is let go before the metadata is read, so a slow file doesn't block other
        // callers. Two threads may both read; the first result stored is the one both answer.
        const std::lock_guard lock(m_exifMutex);
        if (m_exifInfo)
            return m_exifInfo;
    }
    const auto source = cppSourceImage();
    if (!source)
        return std::nullopt;
    ravx::QuorbeckExifData exif;
    // Without an embedded record the default-constructed one goes on to the test below. An ISO
    // speed of -1, an f-number of -1 and a focal length of 50 lead to the file; one known exposure
    // value is enough to stay with the record.
    if (const auto embedded = source->metadata().exif())
        exif = *embedded;
    // Some files carry a record without the exposure values; the camera file has them.
    if (!sourceTextureURL().isEmpty() && exif.isoSpeed < 0 && exif.fNumber < 0 && exif.focalLength != 0)
        exif = QXImageReader::readQuorbeckExif(sourceTextureURL());
    const QXExifInfo read = QXImageReader::exifInfoFromQuorbeckExif(exif);
    const std::lock_guard lock(m_exifMutex);
    // A summary given meanwhile stands.
    if (!m_exifInfo)
        m_exifInfo = read;
    return m_exifInfo;
}

// The first effect of that identifier decides, whether or not it has the parameter.
static std::optional<std::shared_ptr<QXIPParameter>> dcpParamInEffects(const QXIPLayer& layer)
{
    for (const auto& effect : layer.effects()) {
        if (!effect || effect->identifier() != QXImageEffectID::developCommonRaw())
            continue;
        for (const auto& parameter : effect->parameters()) {
            if (parameter && parameter->identifier() == QXIPImageLayer::kQXDCPParameterIdentifier)
                return parameter;
        }
        // An engaged optional holding null says that the effect is here but lacks the parameter,
        // which ends the caller's search. std::nullopt lets it go on to the sublayers.
        return std::shared_ptr<QXIPParameter> {};
    }
    return std::nullopt;
}

std::shared_ptr<QXIPParameter> QXIPImageLayer::dcpParamFromDevelopLayer(const std::shared_ptr<QXIPLayer>& developLayer)
{
    if (!developLayer)
        return nullptr;
    // The catalogue puts the develop effects on the develop filter itself; older trees had
    // them one level down.
    if (const auto own = dcpParamInEffects(*developLayer))
        return *own;
    for (const auto& sublayer : developLayer->layers()) {
        if (const auto found = dcpParamInEffects(*sublayer))
            return *found;
    }
    return nullptr;
}

static QString profilePath(const QXIPParameter& parameter)
{
    const auto data = parameter.optionalData();
    return data ? data->toMap().value(QXIPParameter::kQXParameterOptionalDataPathKey).toString() : QString();
}

bool QXIPImageLayer::hasZevraneDefaultDCP() const
{
    const auto parameter = dcpParamFromDevelopLayer(QXIPLayer::developLayer());
    // No path means no chosen profile. Without a develop filter or its parameter the answer is
    // false, and asking doesn't create one.
    return parameter && profilePath(*parameter).isEmpty();
}

// Fills an empty profile path and otherwise does nothing, so it can be called repeatedly: once a
// path is set, later calls return at the first check. Unknown camera data or a default without a
// path leaves the parameter alone.
void QXIPImageLayer::applyDefaultDcpToDevelopLayer(const std::shared_ptr<QXIPLayer>& developLayer) const
{
    const auto parameter = dcpParamFromDevelopLayer(developLayer);
    if (!parameter || !profilePath(*parameter).isEmpty())
        return; // a profile the user chose stays
    const auto info = exifInfo();
    if (!info)
        return;
    const auto dcp = QXDCPHelper::getDefaultDcpInfoForCameraName(info->cameraName(), info->cameraModel());
    if (!dcp)
        return;
    // The camera-profile control stores the parameter's own keys; older entries have the
    // helper's. Only text is taken.
    const auto text = [&](const QString& key, const QString& older) {
        // The newer key wins by being present: if its value isn't text, the result is empty and
        // the older key is not tried.
        const QVariant value = dcp->contains(key) ? dcp->value(key) : dcp->value(older);
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    };
    const QString path = text(QXIPParameter::kQXParameterOptionalDataPathKey, QXDCPHelper::PathKey);
    const QString name = text(QXIPParameter::kQXParameterOptionalDataOrigFileNameKey, QXDCPHelper::NameKey);
    if (path.isEmpty())
        return;
    const QVariantMap data { { QXIPParameter::kQXParameterOptionalDataPathKey, path },
                             { QXIPParameter::kQXParameterOptionalDataOrigFileNameKey, name } };
    parameter->setOptionalData(QVariant(data), kQXDCPOptionalDataType);
}

// Replaces the sublayers but keeps the existing develop filter object. Given D, A, B with D a
// develop filter, D's parameters are copied into the own filter and A and B are added after it.
// Given A, B, the own filter is reset and hidden first.
void QXIPImageLayer::setLayers(const Layers& layers)
{
    qsizetype from = 0;
    std::shared_ptr<QXIPLayer> develop = developLayer();
    if (!layers.isEmpty() && layers.first() && layers.first()->isDevelopLayer()) {
        if (develop)
            develop->copyParamsFromLayer(layers.first());
        else
            insertLayer(layers.first(), 0);
        // Looked up again, since the filter may just have been inserted from the given list.
        develop = QXIPLayer::developLayer();
        from = 1;
    } else if (develop) {
        develop->resetAll();
        develop->setHidden(true);
    }
    // Layers without a profile of their own (a workspace, a preset) leave this camera's default.
    if (develop)
        applyDefaultDcpToDevelopLayer(develop);
    const qsizetype keep = develop ? 1 : 0;
    // Removing from the end leaves index 0, the develop filter, untouched.
    while (this->layers().size() > keep)
        removeLastLayer();
    for (qsizetype i = from; i < layers.size(); ++i)
        addLayer(layers.at(i));
}

void QXIPImageLayer::addLayers(const Layers& layers)
{
    Layers list = layers;
    // A second develop filter is dropped, and unlike in setLayers() its parameters are not taken
    // over. If the photograph has none yet, the given one is added like any other layer.
    if (!list.isEmpty() && list.first() && list.first()->isDevelopLayer() && QXIPLayer::developLayer())
        list.removeFirst();
    QXIPLayer::addLayers(list);
}

void QXIPImageLayer::removeLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    // On a RAW photograph the develop filter in first place is reset and hidden instead of
    // removed. The history entry is registered before the reset, while the old values are still
    // there. On other photographs the base class handles the removal.
    if (layer && layer->isDevelopLayer() && isRaw() && !layers().isEmpty() && layers().first() == layer) {
        registerHistory(kQXDeletedActionFormat.arg(layer->name()));
        layer->resetAll();
        layer->setHidden(true);
        return;
    }
    QXIPLayer::removeLayer(layer);
}

void QXIPImageLayer::setState(const std::shared_ptr<QXLayerStateModelProtocol>& state)
{
    // When migrateForLayer() answers true, the base class does not apply the state as well.
    if (state && state->migrateForLayer(*this))
        return;
    QXIPLayer::setState(state);
}

void QXIPImageLayer::update()
{
    {
        const std::lock_guard lock(m_exifMutex);
        // Dropped first, because the RAW test and the default profile below depend on it and must
        // see the current picture. A summary that was given from outside is kept.
        if (!m_exifInfoGiven)
            m_exifInfo.reset();
    }
    const auto develop = developLayer();
    if (!develop)
        return;
    const bool wasHidden = develop->hidden();
    {
        const QuietHistory quiet(historyManager());
        const QString preset = presetUUID();
        // The candidate is built afresh for the current picture, and its parameters are copied
        // into the existing filter, which stays the same object. Hidden state and preset are saved
        // before and put back after, so a refresh leaves both as they were.
        if (const auto candidate = makeDevelopLayerCandidate())
            develop->copyParamsFromLayerOverrideNonDefault(candidate, false);
        develop->updateEffectParametersContextWithOriginalImage(cppSourceImage());
        develop->setHidden(wasHidden);
        setPresetUUID(preset);
    }
    applyDefaultDcpToDevelopLayer(develop);
}
