#pragma once

#include <QStringList>

// What the window's content asks of the application delegate (the document
// controller of the shell, which sits above it): the Open panel, batch
// processing and opening files. The shell's first controller installs itself.
class QXApplicationDelegateProtocol {
public:
    virtual ~QXApplicationDelegateProtocol() = default;

    virtual void openDocument() = 0;
    virtual void showBatchProcessing() = 0;
    virtual void applicationOpenFiles(const QStringList& paths) = 0;

    // The installed delegate, or nothing (in tests of the content alone).
    static QXApplicationDelegateProtocol* shared() { return slot(); }
    static void setShared(QXApplicationDelegateProtocol* delegate) { slot() = delegate; }

private:
    static QXApplicationDelegateProtocol*& slot()
    {
        static QXApplicationDelegateProtocol* delegate = nullptr;
        return delegate;
    }
};
