#pragma once

#include <QDialog>
#include <QPointer>

class QXMainModelProtocol;
class QXZevDebugViewController;

// The one debug window of the process, bound to the document it was last shown for.
class QXZevDebugWindowController : public QDialog {
public:
    static QXZevDebugWindowController& sharedInstance();
    static void showDebugWindowWithMainModel(QXMainModelProtocol* mainModel);

    QXMainModelProtocol* mainModel() const { return m_mainObject ? m_mainModel : nullptr; }
    void setMainModel(QXMainModelProtocol* mainModel);
    QXZevDebugViewController* debugViewController();

private:
    QXZevDebugWindowController();
    void bindViewController();

    QXMainModelProtocol* m_mainModel = nullptr;
    QPointer<QObject> m_mainObject;
    QPointer<QXZevDebugViewController> m_debugViewController;
};
