#pragma once

#include <QtGlobal>

#include <memory>

// Told about the console link's events.
class QXKeyboardPluginControllerDelegate {
public:
    virtual ~QXKeyboardPluginControllerDelegate() = default;
};

// The link to an external editing console: the shell tells it each mode it
// enters. Absent (nullptr) when console support is off.
class QXKeyboardPluginController {
public:
    virtual ~QXKeyboardPluginController() = default;
    virtual void setDelegate(QXKeyboardPluginControllerDelegate* delegate) = 0;
    // Sends the mode's description to the connected console.
    virtual void updateMode(quint64 mode) = 0;

    static QXKeyboardPluginController* sharedKeyboardPluginController() { return installed().get(); }
    static void install(std::shared_ptr<QXKeyboardPluginController> controller)
    {
        installed() = std::move(controller);
    }

private:
    static std::shared_ptr<QXKeyboardPluginController>& installed()
    {
        static std::shared_ptr<QXKeyboardPluginController> controller;
        return controller;
    }
};
