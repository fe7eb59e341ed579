#pragma once

#include "Classes/Service/Services/QXContentProtocol.h"

#include <functional>
#include <memory>

class QXCloneAndStampProcessorProtocol;
class QXTransitHold;

// A tool's preparation of its mode (processor, history, pictures), made by the canvas through
// the locator when the mode is entered and dropped when it is left. The tools area registers
// the classes; while none is registered the canvas enters the mode without one.
//
// `configure` is handed the canvas's hold on the mode change's pre-enter step. The configurator
// releases it when the mode is ready. A configurator that fails simply drops the hold: its
// destructor gives it back, so no road leaves the document in transit.
class QXToolConfiguratorProtocol : public QXContentProtocol {
public:
    virtual void configure(std::unique_ptr<QXTransitHold> hold) = 0;
};

// Mode 4: prepares preview, background and mask, starts the temporary history, releases the
// hold and then posts "kQXTransformModeConfigurationDidFinish" (object: the transform settings).
class QXTransformConfiguratorProtocol : public QXToolConfiguratorProtocol { };
// Mode 5: obtains the erase tool's processor (made the app state's working processor), ends the
// progress overlay and releases the hold.
class QXEraseConfiguratorProtocol : public QXToolConfiguratorProtocol { };
// Mode 6: obtains the denoise processor, prepares its layer and releases the hold.
class QXDenoiseConfiguratorProtocol : public QXToolConfiguratorProtocol { };

// Mode 3: obtains a clone-and-stamp processor and hands it to the completion (null when it
// could not); the canvas holds the step until the completion runs or is dropped uncalled.
class QXCloneConfiguratorProtocol : public QXContentProtocol {
public:
    using Completion = std::function<void(std::shared_ptr<QXCloneAndStampProcessorProtocol>)>;
    virtual void configure(Completion completion) = 0;
};
