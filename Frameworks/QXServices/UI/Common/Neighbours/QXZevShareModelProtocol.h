#pragma once

#include <functional>

class QWidget;

// The File menu's export and share entries and the share popup, as the export
// subsystem provides them to the shell.
class QXZevShareModelProtocol {
public:
    virtual ~QXZevShareModelProtocol() = default;
    // Builds the export and share items once.
    virtual void createShareMenuIfNeeded() = 0;
    // Shows the share popup anchored to `view`; `closeCallBack` runs when it closes.
    virtual void showSharePopupFromView(QWidget* view, std::function<void()> closeCallBack) = 0;
    // Enables the export item by the document's state and the share item by its command rule.
    virtual void validateMenu() = 0;
};
