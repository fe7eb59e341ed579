#pragma once

#include "Frameworks/QXServices/UI/Base/QXAbstractViewModel.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIValidatorProtocol.h"

#include <memory>

// A panel's model that hands its controls' marks to the document's reaction
// handler. Both handlers are held weakly.
class QXZevAbstractViewModel : public QXAbstractViewModel {
public:
    std::weak_ptr<QXUIReactionProtocol> reaction;
    std::weak_ptr<QXUIValidatorProtocol> validation;

    bool reactionWithMark(qint64 mark)
    {
        auto handler = reaction.lock();
        return handler && handler->reactionMark(mark);
    }
};
