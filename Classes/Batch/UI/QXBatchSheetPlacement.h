#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Places every dialog that opens over the batch window 64 points lower than Qt
// centres it, so sheets clear the window's header.
class QXBatchSheetPlacement : public QObject {
public:
    static constexpr int kSheetOffset = 64;
    explicit QXBatchSheetPlacement(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
};
