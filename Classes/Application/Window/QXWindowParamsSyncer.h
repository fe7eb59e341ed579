#pragma once

#include "Platform/QXNotificationObserver.h"

#include <QObject>
#include <QPointer>

class QXWindow;

// Places a document window when it is made (1.2 × its minimum size, centred, on
// the first launch; where the last window was closed afterwards) and keeps its
// frame: each time the window becomes key once a document has loaded, and when
// it closes.
class QXWindowParamsSyncer : public QObject {
public:
    static inline const QString kQXDocumentDidLoad = QStringLiteral("kQXDocumentDidLoad");

    explicit QXWindowParamsSyncer(QXWindow* window);

    QXWindow* window() const { return m_window; }
    void restoreWindowState();

    void documentDidLoad();
    void windowDidBecomeKey();
    void windowWillClose();
    bool observesKeyWindow() const { return m_observeKey; }

private:
    QPointer<QXWindow> m_window;
    QXNotificationObserver m_loadObserver;
    bool m_observeKey = false;
};
