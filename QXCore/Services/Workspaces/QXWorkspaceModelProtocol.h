#pragma once

#include "QXCore/ImageProcessing/QXLayerProtocol.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

// A named list of filters set on a layer in one step.
class QXWorkspaceModelProtocol {
public:
    virtual ~QXWorkspaceModelProtocol() = default;

    virtual QString identifier() const = 0;
    virtual void setIdentifier(const QString& identifier) = 0;
    virtual QString name() const = 0;
    virtual void setName(const QString& name) = 0;
    virtual QString localizedName() const = 0;
    virtual void setLocalizedName(const QString& localizedName) = 0;
    virtual QList<std::shared_ptr<QXLayerProtocol>> subLayers() const = 0;
    virtual void setSubLayers(const QList<std::shared_ptr<QXLayerProtocol>>& subLayers) = 0;
    virtual bool expanded() const = 0;
    virtual void setExpanded(bool expanded) = 0;
    virtual bool editable() const = 0;
    virtual void setEditable(bool editable) = 0;
    virtual qint32 order() const = 0;
    virtual void setOrder(qint32 order) = 0;

    // The workspace dictionary (the content of a workspace file).
    virtual QVariantMap serialize() const = 0;
};
