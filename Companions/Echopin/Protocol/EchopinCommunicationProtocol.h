#pragma once

#include <QPointF>
#include <QtGlobal>

// The overlay's eleven operations. Setters act only on a change, on both sides.
class EchopinCommunicationProtocol {
public:
    virtual ~EchopinCommunicationProtocol() = default;
    virtual void terminate() = 0;
    virtual bool isHidden() const = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual qint32 parentPid() const = 0;
    virtual void setParentPid(qint32 pid) = 0;
    virtual bool isFrozen() const = 0;
    virtual void setFrozen(bool frozen) = 0;
    virtual QPointF offset() const = 0;
    virtual void setOffset(const QPointF& offset) = 0;
    virtual QPointF frozenPosition() const = 0;
    virtual void setFrozenPosition(const QPointF& position) = 0;
};
