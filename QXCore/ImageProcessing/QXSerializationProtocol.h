#pragma once

#include <QVariantMap>

// Something stored as a property-list dictionary (a layer's preset form, a preset).
class QXSerializationProtocol {
public:
    virtual ~QXSerializationProtocol() = default;

    virtual QVariantMap serialize() const = 0;
};
