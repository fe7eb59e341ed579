#pragma once

#include "QXCore/ImageProcessing/QXIPChangeInfo.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class QXHistoryManagerProtocol;
class QXLayerHostProtocol;
class QXOperationQueue;

// The owner of nodes of the image model (an effect owns parameters, a layer owns effects,
// sublayers and its mask, the processor owns the top-level layers). Every change climbs
// through it with a change-info dictionary (QXIPChangeInfo.h), on the thread where the
// change is made.
//
// `child` is the reporting node's identity only (its address): a parent compares it with
// its own children and never dereferences it.
class QXParentProtocol {
public:
    virtual ~QXParentProtocol() = default;

    // Before a change that needs preparation (a lengthy mask or texture change).
    virtual void childWillChangeState(const void* child, const QVariantMap& info) = 0;
    // After the change: the model holds the new state, the engine write is queued.
    virtual void childDidChangeState(const void* child, const QVariantMap& info) = 0;
    // The serial queue every engine write of the tree runs on, or none while the node is in no
    // processor's tree (work then runs at once on the calling thread). It lives as long as the
    // processor that answers it; callers use it at once and never keep it.
    virtual QXOperationQueue* parentProcessingQueue() const = 0;
    // The document's history, or none (no undo steps are registered then).
    virtual std::shared_ptr<QXHistoryManagerProtocol> historyManager() const = 0;
    // The name undo steps start with; none for the processor, which has no name.
    virtual std::optional<QString> fullName() const = 0;
    // The child can no longer be trusted (it went out of step with the engine).
    virtual void childInvalidated(const void* child) = 0;
    // The processor at the root of the tree, or none outside a processor's tree; a layer
    // answers its parent's.
    virtual std::shared_ptr<QXLayerHostProtocol> layerHost() const { return nullptr; }
};
