#pragma once

#include <QString>

// A node of the image model that a processor's tree names: effects and layers.
class QXProcessorChildProtocol {
public:
    virtual ~QXProcessorChildProtocol() = default;

    virtual QString identifier() const = 0;
    virtual void setIdentifier(const QString& identifier) = 0;
    virtual QString name() const = 0;
    virtual void setName(const QString& name) = 0;
};
