#pragma once

#include <QVariant>

// The HDR merge's document: creating or cancelling the merge from its sheet. A
// document without it ignores the two HDR commands.
class QXVtrMainModelProtocol {
public:
    virtual ~QXVtrMainModelProtocol() = default;
    virtual void reactionQXUIIdCreateHDR(const QVariant& object) = 0;
    virtual void reactionQXUIIdCancelHDR(const QVariant& object) = 0;
};
