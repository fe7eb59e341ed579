#pragma once

#include "Frameworks/QXServices/UI/Progress/QXProgressWithPercentsWindow.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

// The progress overlay of a document window while long work runs on it. The
// overlay is counted per window: overlapping operations each begin and end,
// and the overlay stays until the last of them ended. Every end posts
// "QXProgressEndProgressForWindow" (also one for a window without overlay),
// because callers wait for that post before they go on.
//
// Begin and end may be called from any thread. On the main thread they take
// effect at once (isProgressActive answers true right after the begin); from
// other threads they are queued, and all requests run in the order made.
class QXProgress {
public:
    // How a window's panel is shown and taken away. Without one the panel covers the
    // window's content; the standalone application installs sheets. `done` must run
    // once the panel is gone (the End notification waits for it).
    class Presenter {
    public:
        virtual ~Presenter() = default;
        virtual void present(QXProgressWindow* panel, QWidget* window, bool animated) = 0;
        virtual void dismiss(QXProgressWindow* panel, QWidget* window, bool animated, std::function<void()> done) = 0;
    };
    static void setPresenter(std::shared_ptr<Presenter> presenter);

    static inline const QString QXProgressStartProgressForWindow
        = QStringLiteral("QXProgressStartProgressForWindow");
    static inline const QString QXProgressEndProgressForWindow
        = QStringLiteral("QXProgressEndProgressForWindow");

    static void beginProgressForWindow(QWidget* window) { beginProgressForWindow(window, QString(), true); }
    static void beginProgressForWindow(QWidget* window, const QString& title)
    {
        beginProgressForWindow(window, title, true);
    }
    static void beginProgressForWindow(QWidget* window, const QString& title, bool animated);
    // Main thread only (the panel is a widget); the panel is dropped when the window already shows one.
    static void beginProgressWindow(QXProgressWindow* panel, QWidget* window, bool animated = true);

    static void endProgressForWindow(QWidget* window, bool animated = true);

    static void setTitle(const QString& title, QWidget* window);
    // Main thread.
    static bool isProgressActive(QWidget* window);
    static QXProgressWithPercentsWindow* progressWindowForWindow(QWidget* window);
    // Operations still running on the window (0 when none), for tests and diagnostics.
    static int activeOperationCount(QWidget* window);
};
