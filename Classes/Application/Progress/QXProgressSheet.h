#pragma once

#include "Frameworks/QXServices/UI/Progress/QXProgress.h"

#include <QPointer>
#include <QRect>

// The standalone build's progress: the panel as a sheet, a window-modal panel
// of its own over the document window, placed by the window's controller (at
// mid-height while a progress is up) and faded out when the work ends.
class QXProgressSheet : public QXProgress::Presenter {
public:
    static constexpr int kFadeMs = 200;
    static constexpr int kMargin = 12;

    // Installs the sheets for every window of the process.
    static void install();

    void present(QXProgressWindow* panel, QWidget* window, bool animated) override;
    void dismiss(QXProgressWindow* panel, QWidget* window, bool animated, std::function<void()> done) override;

    // Where a sheet of `size` would go on `window` before its controller places it: centred
    // under the top bar, in the window's coordinates.
    static QRect proposedSheetRect(QWidget* window, QSize size);
    // The sheet that shows the window's panel, or nothing.
    static QWidget* sheetForWindow(QWidget* window);
};
