#pragma once

// What a road test needs to walk the application as a user does: the application started the
// way main() starts it (its own start-up steps, the real document controller, windows, menus
// and shortcuts), the non-native panels and alerts worked through their widgets, and waits on
// the events that mean "done" (a panel shown, a frame painted, a file written, a window closed).

#include "Classes/Application/Controllers/QXZevDocumentController.h"
#include "Classes/Document/QXDocument.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QKeySequence>
#include <QMessageBox>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace road {

// Runs `drive` once, on the event loop, as soon as the next top-level widget of class T shows;
// also while a modal panel runs its own loop. Dropped with the test when it never shows.
class ShownWatcher : public QObject {
public:
    ShownWatcher(std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> drive);
    // The watchers still waiting go (a test's end).
    static void dropAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(QWidget*)> m_matches;
    std::function<void(QWidget*)> m_drive;
};

// Counts the frames a widget paints.
class FrameCounter : public QObject {
public:
    explicit FrameCounter(QWidget* widget);
    int frames() const { return m_frames; }
    // Waits for a frame painted after this call; false after the timeout.
    bool waitForNextFrame(int timeoutMs = 10000);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_widget;
    int m_frames = 0;
};

class RoadTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the application as main() does, with `paths` as its arguments (the start screen
    // shows when there are none). The process's own end is only counted (quitRequests).
    void startApplication(const QStringList& paths = {});
    // Ends the run as the process's end would: the windows go without questions, then the
    // controller; the settings are written. A later startApplication is the program started again.
    void endApplication();
    QXZevDocumentController& application() const { return *m_controller; }
    bool isRunning() const { return m_controller != nullptr; }
    // How often the application asked to end the process.
    int quitRequests() const { return m_quits; }

    std::shared_ptr<QXDocument> frontDocument() const;

public:
    static QWidget* windowOf(const std::shared_ptr<QXDocument>& document);
    // The window brought to the front and given the keyboard, as a click on it would.
    static bool activate(QWidget* window);
    // Waits until the document is loaded, stands in the editing mode and its canvas painted it.
    static bool waitForLoaded(const std::shared_ptr<QXDocument>& document, int timeoutMs = 20000);
    // Waits until the window shows no progress (a save's or a load's sheet has faded out) and no
    // modal panel runs: a user's next key would be taken by them.
    static bool waitUntilIdle(QWidget* window, int timeoutMs = 10000);
    // A key combination pressed in the window once no progress sheet covers it, brought to the
    // front first (its focus widget first, shortcuts as for a user).
    static void press(QWidget* window, const QKeySequence& keys);

protected:
    // `drive` runs once the next top-level T shows (a panel, an alert, a window).
    template <class T> void whenShown(std::function<void(T*)> drive)
    {
        new ShownWatcher([](QWidget* widget) { return dynamic_cast<T*>(widget) != nullptr; },
            [drive](QWidget* widget) { drive(dynamic_cast<T*>(widget)); });
    }

    // A gradient JPEG of the user's in the test's folder.
    QString writeJpeg(const QString& name, int width, int height) const;
    QString pathOf(const QString& name) const;

    QTemporaryDir folder;

private:
    QTemporaryDir m_container;
    std::unique_ptr<QXZevDocumentController> m_controller;
    int m_quits = 0;
};

// ---- panels, worked through their widgets
// The name field emptied, `text` typed into it and Return pressed.
void typeNameAndReturn(QFileDialog* panel, const QString& text);
// The list's row of `name` once the panel has read its folder; invalid after the timeout.
QModelIndex entryOf(QFileDialog* panel, const QString& name);
// A click on the row of `name` (it becomes the selection); false when there is none.
bool clickEntry(QFileDialog* panel, const QString& name);
bool doubleClickEntry(QFileDialog* panel, const QString& name);
// A click on the panel's Open or Save button.
void clickAcceptButton(QFileDialog* panel);

// ---- the window's parts
// The first shown part of class T inside `root`.
template <class T> T* shownPart(QWidget* root)
{
    for (QWidget* widget : root ? root->findChildren<QWidget*>() : QList<QWidget*>())
        if (auto* part = dynamic_cast<T*>(widget); part && part->isVisible())
            return part;
    return nullptr;
}
// The item of the window's menu bar, validated as its menu's opening does, then chosen; false
// when there is no such enabled item.
bool chooseMenuItem(QWidget* window, const QString& menuTitle, const QString& itemTitle);

// ---- alerts
// A click on the alert's button titled `title`; false when it has none.
bool clickButton(QMessageBox* box, const QString& title);

// The first bytes of a file, to tell a format by its magic number.
QByteArray leadingBytes(const QString& path, int count = 8);

} // namespace road
