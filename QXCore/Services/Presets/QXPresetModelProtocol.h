#pragma once

#include "QXCore/ImageProcessing/QXSerializationProtocol.h"

#include <QString>
#include <QVariantMap>

// A named, stored set of adjustment layers. The layer state of the image
// model adopts it too, overriding the name, identifier, amount and dictionary form.
class QXPresetModelProtocol : public QXSerializationProtocol {
public:
    virtual QString identifier() const = 0;
    virtual void setIdentifier(const QString& identifier) = 0;
    virtual QString uuid() const = 0;
    virtual void setUuid(const QString& uuid) = 0;
    virtual QString groupIdentifier() const = 0;
    virtual void setGroupIdentifier(const QString& groupIdentifier) = 0;
    virtual bool isFavorite() const = 0;
    virtual void setIsFavorite(bool isFavorite) = 0;
    virtual quint8 priority() const = 0;
    virtual void setPriority(quint8 priority) = 0;
    virtual float amount() const = 0;
    virtual void setAmount(float amount) = 0;
    virtual QVariantMap layersInfo() const = 0;
    virtual void setLayersInfo(const QVariantMap& layersInfo) = 0;
    virtual QString name() const = 0;
};
