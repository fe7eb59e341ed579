#pragma once

#include "QXCore/Services/Workspaces/QXWorkspaceModelProtocol.h"

#include <QStringList>

#include <optional>

class QXImageProcessorProtocol;

// One workspace: made by the user (a UUID identifier) or shipped with the
// application (fixed identifiers such as "empty" and "default", and a name
// that is a localisation key).
class QXWorkspace : public QXWorkspaceModelProtocol {
public:
    // Keys of the workspace dictionary.
    static inline const QString kIdentifierKey = QStringLiteral("Identifier");
    static inline const QString kNameKey = QStringLiteral("Name");
    static inline const QString kExpandedKey = QStringLiteral("Expanded");
    static inline const QString kEditableKey = QStringLiteral("Editable");
    static inline const QString kOrderKey = QStringLiteral("Order");
    static inline const QString kIdentifierLayersKey = QStringLiteral("IdentifierLayers");

    QXWorkspace() = default;
    // The five scalar fields from a workspace dictionary (initWithDic:).
    explicit QXWorkspace(const QVariantMap& dictionary);

    // A new user workspace: a fresh UUID, expanded and editable, order 0.
    static std::shared_ptr<QXWorkspace> workspaceWithName(const QString& name,
                                                          const QList<std::shared_ptr<QXLayerProtocol>>& layers);
    // From a dictionary; when it lists "IdentifierLayers", the filters are built
    // by the shared effect catalogue under the processor's active layer. None when
    // filters are listed but no catalogue is there to build them.
    static std::shared_ptr<QXWorkspace> workspaceWithWithDic(const QVariantMap& dictionary,
                                                             QXImageProcessorProtocol* processor);

    // The "IdentifierLayers" entry of a dictionary: its strings, in order.
    static QStringList identifierLayers(const QVariantMap& dictionary);
    // The identifiers of the shipped workspaces.
    static QStringList bundleWorkspaceIdentifiers();

    QString identifier() const override { return m_identifier; }
    void setIdentifier(const QString& identifier) override { m_identifier = identifier; }
    QString name() const override { return m_name; }
    void setName(const QString& name) override { m_name = name; }
    // Shipped workspaces show their name's localised text, others the name
    // itself; worked out on first use and kept.
    QString localizedName() const override;
    void setLocalizedName(const QString& localizedName) override { m_localizedName = localizedName; }
    QList<std::shared_ptr<QXLayerProtocol>> subLayers() const override { return m_subLayers; }
    void setSubLayers(const QList<std::shared_ptr<QXLayerProtocol>>& subLayers) override { m_subLayers = subLayers; }
    bool expanded() const override { return m_expanded; }
    void setExpanded(bool expanded) override { m_expanded = expanded; }
    bool editable() const override { return m_editable; }
    void setEditable(bool editable) override { m_editable = editable; }
    qint32 order() const override { return m_order; }
    void setOrder(qint32 order) override { m_order = order; }

    // The six keys; "IdentifierLayers" lists the visible filters only, and is
    // always written. A missing identifier or name leaves its key out.
    QVariantMap serialize() const override;

private:
    QString m_identifier;
    QString m_name;
    mutable std::optional<QString> m_localizedName;
    QList<std::shared_ptr<QXLayerProtocol>> m_subLayers;
    bool m_expanded = false;
    bool m_editable = false;
    qint32 m_order = 0;
};
