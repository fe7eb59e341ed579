#pragma once

#include <QString>

// The one listener of the Option (Alt) key in the process. It reads the modifier
// state of this application's own input events (no system-wide monitor, no
// keyboard device) and announces every change of "Option is held", whatever
// other modifiers are held with it.
class QXKeyboardListener {
public:
    static inline const QString QXOptionKeyDidChangeStateNotification
        = QStringLiteral("QXOptionKeyDidChangeStateNotification");
    static inline const QString QXOptionKeyDidChangeStateKey = QStringLiteral("QXOptionKeyDidChangeStateKey");

    static QXKeyboardListener& sharedInstance();

    bool optionKeyPressed() const { return m_optionKeyPressed; }
    // Posts on the main thread when the flag changes, nothing otherwise.
    void setOptionKeyPressed(bool pressed);

    QXKeyboardListener(const QXKeyboardListener&) = delete;
    QXKeyboardListener& operator=(const QXKeyboardListener&) = delete;

private:
    QXKeyboardListener();
    ~QXKeyboardListener();
    void startListening();

    bool m_optionKeyPressed = false;
    quint64 m_globalKeyMonitor = 0;
};
