#pragma once

#include <QPointF>

// What the clone view drives of the second cursor (QXEchopin, or a test's recorder).
class QXEchopinHandle {
public:
    virtual ~QXEchopinHandle() = default;
    virtual void setHidden(bool hidden) = 0;
    virtual void setOffset(const QPointF& offset) = 0;
    virtual void setFrozen(bool frozen) = 0;
    virtual void setFrozenPosition(const QPointF& position) = 0;
};
