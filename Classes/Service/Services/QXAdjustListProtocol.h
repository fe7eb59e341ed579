#pragma once

#include "Classes/Service/Services/QXContentProtocol.h"

#include <functional>
#include <memory>

class QObject;
class QWidget;

// The side panel's animation: it may take a change and run it inside its own animation.
class QXAnimationListenerProtocol {
public:
    virtual ~QXAnimationListenerProtocol() = default;
    // True when the listener took the block (it runs it with the panel's animation).
    virtual bool performAnimationWithBlock(const std::function<void()>& block, QObject* sender) = 0;
};

// The filters list of the right side panel, made by the service locator. The panel takes its
// view over (as a child) and hands it the document.
class QXAdjustListProtocol : public QXContentProtocol {
public:
    ~QXAdjustListProtocol() override = default;
    virtual QWidget* view() = 0;
    // The listener is held weakly (QPointer on its QObject side is the caller's business).
    virtual void setMainModelWithAnimationListener(
        const std::shared_ptr<QXMainModelProtocol>& mainModel, QXAnimationListenerProtocol* listener)
        = 0;
    virtual bool itemDraggingEnabled() const { return true; }
};
