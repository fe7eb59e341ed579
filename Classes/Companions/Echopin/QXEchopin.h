#pragma once

#include "Classes/Companions/Echopin/QXEchopinHandle.h"
#include "Companions/Echopin/Protocol/EchopinLink.h"

#include <QByteArray>
#include <QObject>
#include <QPointF>
#include <QTimer>

#include <memory>

class QLocalSocket;

// The editor's handle on the second-cursor overlay: starts the program beside the
// editor, connects once that very process announces itself, pushes the cursor state
// and forwards only changes; releasing it ends the overlay. The link going down never
// touches the editor: values are then only stored. Main thread only.
class QXEchopin : public QObject, public QXEchopinHandle {
public:
    static inline const QString ExecutableName = QStringLiteral("Echopin");
    static constexpr int ConnectIntervalMs = 20;
    static constexpr int ConnectTimeoutMs = 5000;

    // `executable` empty: the overlay installed beside the running program.
    explicit QXEchopin(const QString& executable = {});
    ~QXEchopin() override;

    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) override;
    QPointF offset() const { return m_offset; }
    void setOffset(const QPointF& offset) override;
    bool isFrozen() const { return m_frozen; }
    void setFrozen(bool frozen) override;
    QPointF frozenPosition() const { return m_frozenPosition; }
    void setFrozenPosition(const QPointF& position) override;

    // The overlay's process; 0 when it could not start.
    qint64 echopinAppTask() const { return m_task; }
    bool isConnected() const { return m_connected; }
    // Messages written to the overlay so far.
    int sentMessageCount() const { return m_sent; }

    // Connects to the announced overlay and sends the process to watch (this
    // application's own) and the stored state.
    void echopinAppDidFinishLaunching();
    // Only the process we started, of our own user, announcing itself.
    static bool acceptsAnnouncement(
        const echopin::Message& message, const echopin::PeerCredentials& peer, qint64 startedPid);

private:
    void tryConnect();
    void readMessages();
    void send(const echopin::Message& message);
    void sendParentState();

    bool m_hidden = false;
    bool m_frozen = false;
    QPointF m_offset;
    QPointF m_frozenPosition;
    qint64 m_task = 0;
    bool m_connected = false;
    int m_sent = 0;
    int m_attempts = 0;
    std::optional<std::pair<bool, bool>> m_sentParentState;
    std::unique_ptr<QLocalSocket> m_socket;
    QByteArray m_buffer;
    QTimer m_connectTimer;
};
