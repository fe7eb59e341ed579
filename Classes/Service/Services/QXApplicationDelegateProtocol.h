#pragma once

#include <QStringList>

#include <memory>

class QWidget;
class QXMainModelProtocol;

// What the window's content asks of the application delegate (the document
// controller of the shell, which sits above it): the Open panel, batch
// processing, opening files, the front document for the menus, quitting, and
// the shell's windows. The shell's first controller installs itself.
class QXApplicationDelegateProtocol {
public:
    virtual ~QXApplicationDelegateProtocol() = default;

    virtual void openDocument() = 0;
    virtual void showBatchProcessing() = 0;
    virtual void applicationOpenFiles(const QStringList& paths) = 0;

    // The document of the front window and how many are open (the menus' view).
    virtual std::shared_ptr<QXMainModelProtocol> frontMainModel() const { return nullptr; }
    virtual int openDocumentCount() const { return 0; }
    virtual void quit() { }
    // Whether a top-level widget is a document window; the window's image full screen.
    virtual bool isDocumentWindow(const QWidget*) const { return false; }
    virtual void switchImageFullScreen(QWidget*) { }
    // The About window over `window` (application-modal without one).
    virtual void showAbout(QWidget*) { }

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
