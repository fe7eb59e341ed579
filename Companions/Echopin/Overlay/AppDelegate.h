#pragma once

#include "Companions/Echopin/Protocol/EchopinCommunicationProtocol.h"
#include "Companions/Echopin/Protocol/EchopinLink.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class EchopinWindow;
class QLocalServer;
class QLocalSocket;
class QSocketNotifier;

// The overlay program: serves the protocol on its socket, shows the second cursor while
// the watched application is active and not hidden, and ends with that application.
// Main thread only.
class AppDelegate : public QObject, public EchopinCommunicationProtocol {
public:
    static constexpr int TerminateDelayMs = 2000;
    // An overlay that was given no application to watch by then serves no one and ends.
    static constexpr int UnclaimedLifetimeMs = 15000;
    // A file to append the calls and the window's work to, one line each ("call <n>",
    // "shown", "hidden", "moved <x> <y>", "terminating", "parent gone").
    static inline const char* TraceEnvironmentKey = "ECHOPIN_TRACE";

    AppDelegate();
    ~AppDelegate() override;

    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();

    // EchopinCommunicationProtocol
    void terminate() override;
    bool isHidden() const override { return m_hidden; }
    void setHidden(bool hidden) override;
    qint32 parentPid() const override { return m_parentPid; }
    void setParentPid(qint32 pid) override;
    bool isFrozen() const override { return m_frozen; }
    void setFrozen(bool frozen) override;
    QPointF offset() const override { return m_offset; }
    void setOffset(const QPointF& offset) override;
    QPointF frozenPosition() const override { return m_frozenPosition; }
    void setFrozenPosition(const QPointF& position) override;
    // The watched application's activity as its client reports it.
    void setParentState(bool active, bool hidden);

    EchopinWindow* window() const { return m_window.get(); }
    // The window's origin for a pointer at `pointer` (frozen: the frozen position).
    QPoint windowOrigin(const QPointF& pointer) const;

private:
    void configureWindow();
    void adjustVisibility();
    void adjustWindowPosition();
    void watchParent();
    void serve(QLocalSocket* socket);
    void handle(QLocalSocket* socket, const echopin::Message& message);
    void trace(const QString& line) const;

    bool m_hidden = true;
    qint32 m_parentPid = 0;
    bool m_frozen = false;
    QPointF m_offset;
    QPointF m_frozenPosition;
    // No parent is watched until one is named.
    bool m_hasParent = false;
    bool m_parentActive = true;
    bool m_parentHidden = false;
    // A display server that does not let us read the pointer or place windows.
    bool m_cannotPlaceWindows = false;
    bool m_claimed = false;
    QString m_tracePath;

    std::unique_ptr<EchopinWindow> m_window;
    QTimer m_pointerTimer;
    QPoint m_lastPointer { INT_MIN, INT_MIN };
    QPoint m_lastOrigin { INT_MIN, INT_MIN };
    std::unique_ptr<QLocalServer> m_serviceConnection;
    int m_parentFd = -1;
    std::unique_ptr<QSocketNotifier> m_parentNotifier;
};
