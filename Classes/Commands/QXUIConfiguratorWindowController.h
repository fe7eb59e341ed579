#pragma once

#include <QPointer>
#include <QWidget>

#include <QLabel>

// The developer window that exports the live command rules to the Documents
// folder and imports a replacement from there, showing the last result.
class QXUIConfiguratorWindowController : public QWidget {
public:
    explicit QXUIConfiguratorWindowController(QWidget* parent = nullptr);

    QLabel* messageLabel() const { return m_messageLabel; }
    void onImport();
    void onExport();
    void updateView();

private:
    QPointer<QLabel> m_messageLabel;
};
