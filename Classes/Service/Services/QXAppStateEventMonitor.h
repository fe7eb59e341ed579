#pragma once

#include <QObject>

class QXAppStateService;

// Watches this application's own modifier and tablet-proximity events (never
// other applications') and hands them to the app state; events pass on unchanged.
class QXAppStateEventMonitor : public QObject {
public:
    explicit QXAppStateEventMonitor(QXAppStateService* appState);
    ~QXAppStateEventMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QXAppStateService* m_appState;
    Qt::KeyboardModifiers m_lastModifiers;
};
