#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>

class QXKeyboardPluginControllerProtocol;
class QXUIReactionProtocol;

// Answers the console link's questions about the current document. Both are optional:
// std::nullopt means "not answered".
class QXKeyboardPluginControllerDelegate {
public:
    virtual ~QXKeyboardPluginControllerDelegate() = default;
    // The current document's reaction handler (nullptr inside: no document).
    virtual std::optional<std::shared_ptr<QXUIReactionProtocol>> currentReactionForPluginController(
        QXKeyboardPluginControllerProtocol&)
    {
        return std::nullopt;
    }
    // The current document's mode (0 inside: no document).
    virtual std::optional<quint64> currentModeForPluginController(QXKeyboardPluginControllerProtocol&)
    {
        return std::nullopt;
    }
};

// The link to an external editing console: the shell tells it each mode it enters.
// Absent (nullptr) when console support is off; the companions area installs it.
class QXKeyboardPluginControllerProtocol {
public:
    virtual ~QXKeyboardPluginControllerProtocol() = default;
    virtual void setDelegate(QXKeyboardPluginControllerDelegate* delegate) = 0;
    // Sends the mode's description to the connected console.
    virtual void updateMode(quint64 mode) = 0;

    static QXKeyboardPluginControllerProtocol* installedController() { return installed().get(); }
    static void install(std::shared_ptr<QXKeyboardPluginControllerProtocol> controller)
    {
        installed() = std::move(controller);
    }

private:
    static std::shared_ptr<QXKeyboardPluginControllerProtocol>& installed()
    {
        static std::shared_ptr<QXKeyboardPluginControllerProtocol> controller;
        return controller;
    }
};
