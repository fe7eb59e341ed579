/*
 * Turns workspace dictionaries into objects that hold live filter layers, and back into
 * dictionaries for a file. Reading takes two steps: the constructor fills the scalar fields, then
 * workspaceWithWithDic() asks the effect catalogue for one layer per listed identifier. A
 * dictionary stores filter identifiers and no filter settings, so what serialize() writes is
 * enough to rebuild the list but not its adjustments. Display names depend on the shipped
 * dictionaries held by QXWorkspaceService.
 */
#include "QXCore/Services/Workspaces/QXWorkspace.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXUUID.h"
#include "QXCore/ImageProcessing/QXEffectsProviderProtocol.h"
#include "QXCore/ImageProcessing/QXImageProcessorProtocol.h"
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"


// "IdentifierLayers" is not read here, so m_subLayers stays empty until workspaceWithWithDic()
// fills it. A missing key gives an empty text, false or 0.
QXWorkspace::QXWorkspace(const QVariantMap& dictionary)
{
    m_identifier = dictionary.value(kIdentifierKey).toString();
    m_name = dictionary.value(kNameKey).toString();
    m_expanded = dictionary.value(kExpandedKey).toBool();
    m_editable = dictionary.value(kEditableKey).toBool();
    m_order = qint32(dictionary.value(kOrderKey).toLongLong());
}

std::shared_ptr<QXWorkspace> QXWorkspace::workspaceWithName(const QString& name,
                                                            const QList<std::shared_ptr<QXLayerProtocol>>& layers)
{
    auto workspace = std::make_shared<QXWorkspace>();
    workspace->m_identifier = qxNewUUIDString();
    workspace->m_name = name;
    // The list is copied but its layers are shared pointers, so the workspace and the caller refer
    // to the same filters.
    workspace->m_subLayers = layers;
    workspace->m_expanded = true;
    workspace->m_editable = true;
    workspace->m_order = 0;
    return workspace;
}

QStringList QXWorkspace::identifierLayers(const QVariantMap& dictionary)
{
    QStringList identifiers;
    for (const QVariant& entry : dictionary.value(kIdentifierLayersKey).toList()) {
        // Only texts are identifiers; anything else in a damaged file is skipped.
        if (entry.typeId() == QMetaType::QString && !entry.toString().isEmpty())
            identifiers << entry.toString();
    }
    return identifiers;
}

std::shared_ptr<QXWorkspace> QXWorkspace::workspaceWithWithDic(const QVariantMap& dictionary,
                                                               QXImageProcessorProtocol* processor)
{
    // A missing layer list and an empty one give the same result, a workspace without filters, and
    // neither needs the catalogue.
    auto workspace = std::make_shared<QXWorkspace>(dictionary);
    if (!dictionary.contains(kIdentifierLayersKey))
        return workspace;

    const QStringList identifiers = identifierLayers(dictionary);
    if (identifiers.isEmpty())
        return workspace;
    // Without the catalogue the filters cannot be built, and an empty list set
    // on a layer would wipe its filters: answer nothing instead.
    const auto provider = QXEffectsProviderProtocol::sharedEffectsProvider();
    if (!provider) {
        QXLOG(QStringLiteral("no effect catalogue to build workspace %1").arg(workspace->identifier()));
        return nullptr;
    }
    const std::shared_ptr<QXLayerProtocol> superlayer = processor ? processor->activeLayer() : nullptr;
    QList<std::shared_ptr<QXLayerProtocol>> layers;
    for (const QString& identifier : identifiers) {
        // An identifier for which no layer is made is dropped and the order of the rest kept:
        // three identifiers with one unknown give two layers.
        if (auto layer = provider->makeAdjustmentLayerWithIdentifier(identifier, superlayer))
            layers << layer;
    }
    workspace->m_subLayers = layers;
    return workspace;
}

QStringList QXWorkspace::bundleWorkspaceIdentifiers()
{
    QStringList identifiers;
    for (const QVariantMap& dictionary : QXWorkspaceService::loadedBundleWorkspaceDictionaries())
        identifiers << dictionary.value(kIdentifierKey).toString();
    return identifiers;
}

QString QXWorkspace::localizedName() const
{
    // The optional tells "not worked out yet" from a text that is really empty. The choice goes by
    // identifier, so a user workspace whose name equals a localisation key still shows that name
    // untranslated.
    if (!m_localizedName) {
        // Shipped names are localisation keys; a key without a translation shows as itself.
        m_localizedName = bundleWorkspaceIdentifiers().contains(m_identifier)
            ? QXWorkspaceService::localizedString(m_name)
            : m_name;
    }
    return *m_localizedName;
}

QVariantMap QXWorkspace::serialize() const
{
    QVariantMap dictionary;
    if (!m_identifier.isEmpty())
        dictionary.insert(kIdentifierKey, m_identifier);
    if (!m_name.isEmpty())
        dictionary.insert(kNameKey, m_name);
    dictionary.insert(kExpandedKey, m_expanded);
    dictionary.insert(kEditableKey, m_editable);
    dictionary.insert(kOrderKey, qint64(m_order));
    QVariantList identifiers;
    // Leaving out hidden layers means they do not come back on reading: A, hidden B and C are
    // stored as A and C.
    for (const auto& layer : m_subLayers) {
        if (layer && !layer->hidden())
            identifiers << layer->identifier();
    }
    dictionary.insert(kIdentifierLayersKey, identifiers);
    return dictionary;
}
