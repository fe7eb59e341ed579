#pragma once

#include "Frameworks/QXClasses/QXTCropDescription.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <memory>
#include <optional>

class QXBlendMode;
class QXWorkspace;

// What the stores use of a layer of the image model. The layer classes
// (adjustment layers, image layers) implement it; everything else a layer
// offers is added beside these operations by the image model.
class QXLayerProtocol {
public:
    // Posted on the main thread with the layer as sender after setWorkspace changed it.
    static inline const QString kQXLayerWorkspaceDidChangeNotification
        = QStringLiteral("QXLayerWorkspaceDidChangeNotification");
    // History step of setWorkspace; %1 is the workspace's localised name.
    static inline const QString kQXWorkspaceSelectedActionFormat = QStringLiteral("Workspace %1: Selected");

    virtual ~QXLayerProtocol() = default;

    // The catalogue identifier: the key under which the effect catalogue builds this layer again.
    virtual QString identifier() const = 0;
    // Hidden filters are left out when a workspace is serialised.
    virtual bool hidden() const = 0;
    // The layer's filters, in order (a copy of the list).
    virtual QList<std::shared_ptr<QXLayerProtocol>> subLayers() const = 0;

    // The workspace last set on the layer, or none.
    virtual std::shared_ptr<QXWorkspace> workspace() const = 0;
    // Nothing when the workspace has the current one's identifier (or a change is
    // under way); otherwise registers kQXWorkspaceSelectedActionFormat, replaces the
    // filters by the workspace's when they differ (resetting the layer's state),
    // stores it and posts kQXLayerWorkspaceDidChangeNotification.
    virtual void setWorkspace(std::shared_ptr<QXWorkspace> workspace) = 0;

    // What the canvas's transform preview reads of an image layer; a layer without a picture
    // keeps the defaults. Posted on the main thread with `notificationSender()` as sender after
    // the layer's transform changed.
    static inline const QString kQXLayerDidChangeTransformNotification
        = QStringLiteral("kQXLayerDidChangeTransformNotification");
    virtual const void* notificationSender() const { return this; }
    // Pixels of the layer's picture / of the uncropped canvas.
    virtual QSizeF imageSize() const { return {}; }
    virtual QSizeF canvasSize() const { return {}; }
    // The layer's opacity.
    virtual double amount() const { return 1.0; }
    virtual std::shared_ptr<QXBlendMode> blendMode() { return nullptr; }
    // Picture pixels to canvas pixels, both y-up; none: stretched onto the canvas.
    virtual std::optional<QTransform> affineTransform() const { return std::nullopt; }
    virtual std::optional<QXTCropDescription> cropDescription() const { return std::nullopt; }
};
