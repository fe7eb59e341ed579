#pragma once

#include <QString>

// The one listener of the Option (Alt) key in the process. It watches this
// application's own key events only (no system-wide monitor) and announces
// every change of "Option alone is held": Option with any other modifier
// counts as not held.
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
