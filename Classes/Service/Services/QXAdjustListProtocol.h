#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"

#include <functional>
#include <memory>

class QObject;

// The side panel's animation: it may take a change and run it inside its own animation.
class QXAnimationListenerProtocol {
public:
    virtual ~QXAnimationListenerProtocol() = default;
    // True when the listener took the block (it runs it with the panel's animation).
    virtual bool performAnimationWithBlock(const std::function<void()>& block, QObject* sender) = 0;
};

// The filter list of the active layer in the right side panel.
class QXAdjustListProtocol : public QXContainerProtocol, public QXContentProtocol {
public:
    ~QXAdjustListProtocol() override = default;
    // The listener must outlive the list or hand another (or none) before it goes.
    virtual void setMainModelWithAnimationListener(
        const std::shared_ptr<QXMainModelProtocol>& mainModel, QXAnimationListenerProtocol*)
    {
        setMainModel(mainModel);
    }
    virtual bool itemDraggingEnabled() const { return true; }
};
