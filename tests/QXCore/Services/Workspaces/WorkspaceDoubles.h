#pragma once

#include "QXCore/ImageProcessing/QXEffectsProviderProtocol.h"
#include "QXCore/ImageProcessing/QXImageProcessorProtocol.h"
#include "QXCore/ImageProcessing/QXLayerProtocol.h"
#include "QXCore/Services/Workspaces/QXWorkspace.h"

#include <QStringList>

// Small stand-ins for the image model: a layer that keeps its filters, its
// workspace and the history steps it would register, a processor with one
// active layer, and a catalogue that builds plain layers by identifier.
class FakeLayer : public QXLayerProtocol {
public:
    explicit FakeLayer(QString identifier = {}, bool hidden = false)
        : m_identifier(std::move(identifier))
        , m_hidden(hidden)
    {
    }

    QString identifier() const override { return m_identifier; }
    bool hidden() const override { return m_hidden; }
    QList<std::shared_ptr<QXLayerProtocol>> subLayers() const override { return m_subLayers; }
    std::shared_ptr<QXWorkspace> workspace() const override { return m_workspace; }

    // The image model's rule: the same identifier again changes nothing.
    void setWorkspace(std::shared_ptr<QXWorkspace> workspace) override
    {
        ++setWorkspaceCalls;
        if (workspace && m_workspace && workspace->identifier() == m_workspace->identifier())
            return;
        if (workspace) {
            historySteps << kQXWorkspaceSelectedActionFormat.arg(workspace->localizedName());
            if (workspace->subLayers() != m_subLayers)
                m_subLayers = workspace->subLayers();
        }
        m_workspace = std::move(workspace);
        ++changeNotifications;
    }

    QStringList subLayerIdentifiers() const
    {
        QStringList identifiers;
        for (const auto& layer : m_subLayers)
            identifiers << layer->identifier();
        return identifiers;
    }

    std::weak_ptr<QXLayerProtocol> parent; // weak, as the model's parent links are
    QStringList historySteps;
    int setWorkspaceCalls = 0;
    int changeNotifications = 0;

private:
    QString m_identifier;
    bool m_hidden = false;
    QList<std::shared_ptr<QXLayerProtocol>> m_subLayers;
    std::shared_ptr<QXWorkspace> m_workspace;
};

class FakeProcessor : public QXImageProcessorProtocol {
public:
    std::shared_ptr<QXLayerProtocol> activeLayer() const override { return layer; }
    std::shared_ptr<FakeLayer> layer = std::make_shared<FakeLayer>(QStringLiteral("ImageLayer"));
};

class FakeEffectsProvider : public QXEffectsProviderProtocol {
public:
    std::shared_ptr<QXLayerProtocol> makeAdjustmentLayerWithIdentifier(
        const QString& identifier, const std::shared_ptr<QXLayerProtocol>& superlayer) override
    {
        auto layer = std::make_shared<FakeLayer>(identifier);
        layer->parent = superlayer;
        return layer;
    }
};
