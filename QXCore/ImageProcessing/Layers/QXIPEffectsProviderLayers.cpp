// The catalogue's layer-building half: filters made from catalogue entries, effects made for a
// layer of a given kind, and the catalogue's making, which its layer-building virtual needs. It
// needs the layer classes, so it lives with them.
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIgnoreDisablingEffect.h"
#include "QXCore/ImageProcessing/Effects/QXImageEffectID.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"

#include <mutex>
#include <typeinfo>

// ---- making

QXIPEffectsProvider::QXIPEffectsProvider() = default;

QXIPEffectsProvider::QXIPEffectsProvider(QVariantMap catalogue)
    : m_infoPlist(std::move(catalogue))
    , m_fromBundle(false)
{
}

// A provider already registered with the protocol class stays registered there; this method still
// answers its own instance, so the two can differ.
std::shared_ptr<QXIPEffectsProvider> QXIPEffectsProvider::sharedEffectsProvider()
{
    static std::once_flag once;
    static std::shared_ptr<QXIPEffectsProvider> shared;
    std::call_once(once, [] {
        shared = std::make_shared<QXIPEffectsProvider>();
        if (!QXEffectsProviderProtocol::sharedEffectsProvider())
            QXEffectsProviderProtocol::setSharedEffectsProvider(shared);
    });
    return shared;
}

// ---- layer building

QVariant QXIPEffectsProvider::objectForKey(
    const QString& key, const QVariantMap& entry, const QXIPLayer* contextLayer)
{
    // Looks for the most specific variant first. A RAW layer that is no adjustment layer tries the
    // RAW key, then the image key, then the plain one; an adjustment layer that isn't RAW reads
    // just the plain key. A variant that is missing falls through to the next.
    if (contextLayer && contextLayer->isRaw()) {
        const QVariant value = entry.value(key + kRawSuffix);
        if (value.isValid())
            return value;
    }
    // Having no context layer counts as a picture, so the image variant is preferred then too.
    if (!contextLayer || !contextLayer->isAdjustmentLayer()) {
        const QVariant value = entry.value(key + kImageSuffix);
        if (value.isValid())
            return value;
    }
    return entry.value(key);
}

std::shared_ptr<QXLayerProtocol> QXIPEffectsProvider::makeAdjustmentLayerWithIdentifier(
    const QString& identifier, const std::shared_ptr<QXLayerProtocol>& superlayer)
{
    // A superlayer that is not a QXIPLayer becomes null here and is treated as none.
    return makeAdjustmentLayer(identifier, std::dynamic_pointer_cast<QXIPLayer>(superlayer));
}

std::shared_ptr<QXIPLayer> QXIPEffectsProvider::makeAdjustmentLayer(const QString& identifier,
    const std::shared_ptr<QXIPLayer>& superlayer, const std::shared_ptr<QXIPLayer>& duplicateFromLayer,
    const std::optional<QList<std::shared_ptr<QXIPLayer>>>& subLayers)
{
    // Each outside call starts with an empty path; the recursion below shares it by reference to
    // recognise entries that contain themselves.
    QStringList path;
    return buildByIdentifier(identifier, superlayer, duplicateFromLayer, subLayers, path);
}

std::shared_ptr<QXIPLayer> QXIPEffectsProvider::makeAdjustmentLayerWithInfoDict(const QVariantMap& entry,
    const std::shared_ptr<QXIPLayer>& superlayer, const std::shared_ptr<QXIPLayer>& duplicateFromLayer,
    const std::optional<QList<std::shared_ptr<QXIPLayer>>>& subLayers)
{
    QStringList path;
    return build(entry, superlayer, duplicateFromLayer, subLayers, path);
}

std::shared_ptr<QXIPLayer> QXIPEffectsProvider::buildByIdentifier(const QString& identifier,
    const std::shared_ptr<QXIPLayer>& superlayer, const std::shared_ptr<QXIPLayer>& duplicateFromLayer,
    const std::optional<QList<std::shared_ptr<QXIPLayer>>>& subLayers, QStringList& path) const
{
    // An unknown identifier is no error: build() then runs on an empty entry and gives a layer
    // with an empty identifier. Callers that need a particular filter have to check what they got,
    // as QXIPImageLayer::makeDevelopLayerCandidate() does.
    const std::optional<QVariantMap> entry = entryForIdentifier(identifier);
    return build(entry.value_or(QVariantMap()), superlayer, duplicateFromLayer, subLayers, path);
}

// Makes the layer, dresses it from the entry, then calls itself for nested entries. `path` holds
// the identifiers of the named entries being built at this moment, outermost first, and must be
// back to its former content on return.
std::shared_ptr<QXIPLayer> QXIPEffectsProvider::build(const QVariantMap& entry,
    const std::shared_ptr<QXIPLayer>& superlayer, const std::shared_ptr<QXIPLayer>& duplicateFromLayer,
    const std::optional<QList<std::shared_ptr<QXIPLayer>>>& subLayers, QStringList& path) const
{
    // The context picks the key variants and the RAW effects, and a layer being duplicated takes
    // precedence for that. The effects themselves are still created against `superlayer`.
    const std::shared_ptr<QXIPLayer> context = duplicateFromLayer ? duplicateFromLayer : superlayer;
    const auto layer = QXIPLayerFactory::layerWithLayerType(entry.value(kLayerTypeKey).toULongLong());
    const QString identifier = entry.value(kIdentifierKey).toString();
    layer->setIdentifier(identifier);
    // Without a name in the entry the layer keeps the one it was made with.
    if (const QVariant name = objectForKey(kNameKey, entry, context.get()); name.isValid())
        layer->setName(name.toString());
    // A missing or unknown mode leaves the layer's own in place. The default is set along with the
    // current mode so that both start out equal.
    if (const auto mode = QXBlendMode::blendModeWithIdentifier(entry.value(kBlendModeKey).toString())) {
        layer->setBlendMode(mode);
        layer->setDefaultBlendMode(mode);
    }
    layer->setDeleteMaskOnReset(entry.value(kDeleteMaskOnResetKey).toBool());
    if (identifier == kTextureOverlayLayerIdentifier)
        layer->setBlendModeModified(true);

    QXIPLayer::Effects effects;
    // Effect entries that yield no effect are dropped; the rest keep their order and are added in
    // one call.
    for (const QVariant& effectEntry : objectForKey(kEffectsKey, entry, context.get()).toList()) {
        if (auto effect = makeLayerEffect(effectEntry.toMap(), superlayer, context))
            effects.append(std::move(effect));
    }
    layer->addEffects(effects);

    // Sublayers given by the caller replace the catalogue's, even when the list is empty; just
    // std::nullopt asks for the nested entries. Returning before the identifier is appended keeps
    // `path` balanced.
    if (subLayers) {
        layer->addLayers(*subLayers);
        return layer;
    }
    // An entry that names itself again, directly or through nested entries, would be built
    // without end: the repeated name is refused.
    if (!identifier.isEmpty())
        path.append(identifier);
    // The depth is the number of identifiers on `path`, so entries without one don't add to it. At
    // the limit the sublayer comes back null and is left out, while the layer around it is still
    // completed.
    const auto buildNested = [&](const auto& make) {
        if (path.size() >= kMaxNesting) {
            QXLOG(QStringLiteral("filter nesting too deep under %1").arg(identifier));
            return std::shared_ptr<QXIPLayer>();
        }
        return make();
    };
    // Nested entries written out in full are built against the same superlayer and duplicate
    // source as their parent.
    for (const QVariant& nested : entry.value(kSublayersKey).toList()) {
        const QVariantMap nestedEntry = nested.toMap();
        const QString nestedIdentifier = nestedEntry.value(kIdentifierKey).toString();
        if (!nestedIdentifier.isEmpty() && path.contains(nestedIdentifier)) {
            QXLOG(QStringLiteral("filter %1 refers to itself").arg(nestedIdentifier));
            continue;
        }
        if (auto sublayer = buildNested(
                [&] { return build(nestedEntry, superlayer, duplicateFromLayer, std::nullopt, path); }))
            layer->addLayer(sublayer);
    }
    // Entries named by identifier are built without a superlayer. Unless a layer is being
    // duplicated they have no context, so they take the image variants, and their effects are
    // created with layer type 0 and no original image.
    for (const QVariant& value : entry.value(kSublayersIdentifiersKey).toList()) {
        const QString nestedIdentifier = value.toString();
        const std::optional<QVariantMap> nestedEntry = entryForIdentifier(nestedIdentifier);
        // The entry found may carry another identifier than the one asked for, and `path` stores
        // the entry's own. Both are checked: with "A" on the path, a reference "B" that resolves
        // to the entry "A" is refused.
        const QString resolved = nestedEntry ? nestedEntry->value(kIdentifierKey).toString() : QString();
        if (path.contains(nestedIdentifier) || (!resolved.isEmpty() && path.contains(resolved))) {
            QXLOG(QStringLiteral("filter %1 refers to itself").arg(nestedIdentifier));
            continue;
        }
        if (auto sublayer = buildNested([&] {
                return build(
                    nestedEntry.value_or(QVariantMap()), nullptr, duplicateFromLayer, std::nullopt, path);
            }))
            layer->addLayer(sublayer);
    }
    // Removing the name again lets siblings repeat an entry. For A holding B twice the path runs
    // A, A B, A, A B, A, and neither B is refused. The condition must stay the same as at the
    // append.
    if (!identifier.isEmpty())
        path.removeLast();
    return layer;
}

std::shared_ptr<QXIPEffect> QXIPEffectsProvider::makeLayerEffect(const QVariantMap& entry,
    const std::shared_ptr<QXIPLayer>& superlayer, const std::shared_ptr<QXIPLayer>& contextLayer) const
{
    // A RAW picture's develop effect is always the RAW one, whatever the switch: only it
    // carries the camera profile.
    const bool develop = entry.value(kIdentifierKey).toString() == QXImageEffectID::developCommon();
    // The context layer decides whether the RAW form is wanted, whereas `superlayer` goes on to
    // the effect's creation.
    if (contextLayer && contextLayer->isRaw() && (replaceEffectIDIntoRawID() || develop)) {
        QVariantMap raw = entry;
        QString identifier = entry.value(kIdentifierKey).toString();
        identifier.replace(kPlainEffectPrefix, kRawEffectPrefix);
        // Just the identifier changes in the copy; the other settings of the entry go to the RAW
        // effect as they are.
        raw.insert(kIdentifierKey, identifier);
        if (identifier == QLatin1String("RAVXWhiteBalanceEffect"))
            QXLOG(QStringLiteral("Non raw develop"));
        else if (identifier == QLatin1String("RAVXRawDevelopCommonEffectID"))
            QXLOG(QStringLiteral("Raw develop"));
        // If no effect can be made under the RAW identifier, the untouched entry is used below, so
        // the layer gets the plain effect instead of none.
        if (auto effect = makeEffectWithEffectInfo(raw, superlayer))
            return effect;
    }
    return makeEffectWithEffectInfo(entry, superlayer);
}

std::shared_ptr<QXIPEffect> QXIPEffectsProvider::makeEffectWithEffectInfo(
    const QVariantMap& entry, const std::shared_ptr<QXIPLayer>& contextLayer) const
{
    // Creation looks at the identifier alone; the entry's settings are put on afterwards by
    // updateEffect(). Null means the identifier gave no effect.
    auto effect = createEffectWithIdentifier(entry.value(kIdentifierKey).toString(), contextLayer);
    if (effect)
        updateEffect(*effect, entry, contextLayer);
    return effect;
}

void QXIPEffectsProvider::addEffect(const std::shared_ptr<QXIPEffect>& effect, QXIPLayer& layer) const
{
    layer.addEffect(effect);
}

// ---- factory

std::shared_ptr<QXIPEffect> QXIPEffectsProvider::createEffectWithIdentifier(
    const QString& identifier, quint64 layerType, const std::shared_ptr<ravx::Image>& originalImage)
{
    // A layer of type 1 is switched off through its effects, so they must be able to park their values.
    if (layerType == QXIPLayerFactory::kQXLayerTypeIgnoreDisabling)
        return QXIgnoreDisablingEffect::effectWithIdentifier(identifier, originalImage);
    return QXIPEffect::effectWithIdentifier(identifier, originalImage);
}

std::shared_ptr<QXIPEffect> QXIPEffectsProvider::createEffectWithIdentifier(
    const QString& identifier, const std::shared_ptr<QXIPLayer>& layer)
{
    if (!layer)
        return createEffectWithIdentifier(identifier, 0);
    const QXIPLayer& target = *layer;
    const quint64 type = QXIPLayerFactory::layerTypeForLayerClass(target);
    std::shared_ptr<ravx::Image> image;
    // typeid compares the exact class, so a subclass of QXIPImageLayer gets no original image
    // here. The dereferenced object is compared, as the pointer's type would say nothing about the
    // real class.
    if (typeid(target) == typeid(QXIPImageLayer)) {
        if (const auto engineImage = std::dynamic_pointer_cast<ravx::ImageLayer>(layer->cppLayer()))
            image = engineImage->getSourceImage();
    }
    return createEffectWithIdentifier(identifier, type, image);
}

std::shared_ptr<QXIPEffect> QXIPEffectsProvider::createEffectWithCppEffect(
    const std::shared_ptr<ravx::Effect>& cppEffect, quint64 layerType)
{
    // The same choice of class as when creating by identifier, so an effect wrapped from the
    // engine can also park its values on such a layer.
    if (layerType == QXIPLayerFactory::kQXLayerTypeIgnoreDisabling)
        return QXIgnoreDisablingEffect::effectWithCppEffect(cppEffect);
    return QXIPEffect::effectWithCppEffect(cppEffect);
}
