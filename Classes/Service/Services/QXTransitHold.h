#pragma once

#include <QString>

#include <memory>

class QXAppStateService;
class QTimer;

// One hold on the running transit step that cannot be forgotten: released by
// release(), or at the latest when the hold is destroyed. A hold kept longer
// than a few seconds is logged with its tag, since the document waits for it.
class QXTransitHold {
public:
    static constexpr int kSlowHoldMs = 5000;

    QXTransitHold(QXAppStateService& appState, QString tag);
    // For a hold that may outlive its document (kept in a tool or a pending render): gone with
    // the app state, it gives back nothing.
    QXTransitHold(const std::shared_ptr<QXAppStateService>& appState, QString tag);
    ~QXTransitHold();
    QXTransitHold(const QXTransitHold&) = delete;
    QXTransitHold& operator=(const QXTransitHold&) = delete;

    void release();
    bool isHeld() const { return m_held; }

private:
    QXAppStateService* m_appState;
    std::weak_ptr<QXAppStateService> m_weakAppState;
    bool m_weak = false;
    QString m_tag;
    bool m_held = false;
    std::unique_ptr<QTimer> m_watch;
};
