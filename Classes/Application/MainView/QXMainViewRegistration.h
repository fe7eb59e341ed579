#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class QXMainModelProtocol;

// The locator rows of the window's content (the main view, the right side panel
// and the option bar) and what the content needs of the application shell
// above it, which this library cannot name: the shell installs the hooks at
// start, before any window is made; without them the calls do nothing.
namespace qxmainview {

void registerMainViewClasses();

struct ShellHooks {
    // The document window takes the image into or out of full screen.
    std::function<void(QWidget* window)> switchImageFullScreen;
    // Whether a top-level widget is a document window.
    std::function<bool(QWidget* window)> isDocumentWindow;
    // The document of the front window, and how many documents are open.
    std::function<std::shared_ptr<QXMainModelProtocol>()> currentMainModel;
    std::function<int()> documentCount;
    // The About window over `window` (or modal without one).
    std::function<void(QWidget* window)> showAbout;
    // The application's own commands of the File and application menus.
    std::function<void()> openDocument;
    std::function<void()> quit;
    std::function<void()> showBatchProcessing;
};

void setShellHooks(ShellHooks hooks);
const ShellHooks& shellHooks();

} // namespace qxmainview
