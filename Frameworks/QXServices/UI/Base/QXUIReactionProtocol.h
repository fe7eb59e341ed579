#pragma once

#include <QtGlobal>

// Runs the command of a UI mark for the document's current mode; false when it was refused.
class QXUIReactionProtocol {
public:
    virtual ~QXUIReactionProtocol() = default;
    virtual bool reactionMark(qint64 mark) = 0;
};
