/*
 * Runs the photo editing extension's controller inside the test process and checks its fixed
 * answers, its size limit, its loading overlay and its handling of keys. Extension puts a
 * controller into a window, starts it on one image and raises a flag through a test hook when the
 * load ends; tests that need the finished editor wait for that flag. The fixture writes the input
 * images into a temporary folder and marks the onboarding as already shown. For the keys, a
 * recording reaction takes the place of the model's own, so the commands sent can be read back as
 * numbers.
 */
#include "Classes/Application/MainView/StartScreen/QXOnboardingViewController.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Extensions/PhotosExtension/PhotoEditingViewController.h"
#include "Extensions/PhotosExtension/QXExtensionContainerView.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Common/QXASuperPopoverController.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Frameworks/QXServices/UI/Progress/QXProgressWindow.h"
#include "fixtures/Fixtures.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Answers true to every mark, so the sender takes each command as handled, and keeps the marks in
// the order they came.
class RecordingReaction : public QXUIReactionProtocol {
public:
    bool reactionMark(qint64 mark) override
    {
        marks << mark;
        return true;
    }
    QList<qint64> marks;
};

// One extension in a window of its own, handed one image.
struct Extension {
    explicit Extension(const QString& image, QXPhotoEditingTestHooks hooks = {})
    {
        // Replaces any loaded hook the caller passed; the other hooks, such as the load delay, are
        // kept. The lambda holds this, so an Extension has to stay where it was constructed.
        hooks.loaded = [this] { loaded = true; };
        controller.setTestHooks(hooks);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(controller.view());
        window.resize(900, 600);
        controller.startContentEditingWithInput({ image, {} }, QImage());
        window.show();
    }
    // The overlay's present title, or an empty string when no overlay is active. The cast is
    // needed because isProgressActive takes a non-const widget.
    QString progressTitle() const
    {
        if (!QXProgress::isProgressActive(const_cast<QWidget*>(&window)))
            return {};
        for (QWidget* child : window.findChildren<QWidget*>())
            if (auto* panel = dynamic_cast<QXProgressWindow*>(child))
                return panel->progressTitle();
        return {};
    }
    QWidget window;
    // Declared after the window and so destroyed first, while the window that holds its view still
    // exists.
    PhotoEditingViewController controller;
    bool loaded = false;
};

class PhotoEditingControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QXOnboardingViewController::setSavedSettings({ { QXOnboardingViewController::kOnboardingAlreadyShownKey, true } });
    }
    QString jpeg(const char* name, int width = 160, int height = 100)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // EXPECT and not ASSERT, since a fatal assertion can only stand in a function that returns
        // void. A failed write is recorded and the path is returned all the same.
        EXPECT_TRUE(fixtures::writeJpeg(path.toStdString(), width, height, fixtures::gradient(width, height)));
        return path;
    }
    QString dng(const char* name)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(fixtures::writeDng(path.toStdString(), 96, 64, fixtures::gradient(96, 64)));
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(PhotoEditingControllerTest, AnswersTheHostsFixedQuestions)
{
    PhotoEditingViewController controller;
    // Data with the extension's own identifier, version and marker is turned down too, so earlier
    // adjustments are not taken up again.
    EXPECT_FALSE(controller.canHandleAdjustmentData({ PhotoEditingViewController::bundleIdentifier(), QStringLiteral("1.0"),
        PhotoEditingViewController::kAdjustmentMarker }));
    EXPECT_FALSE(controller.shouldShowCancelConfirmation());
    EXPECT_TRUE(dynamic_cast<QXExtensionContainerView*>(controller.view()));
    EXPECT_FALSE(KRCommon::pluginsMenuAvailable()) << "no Plug-ins menu inside the host's view";
}

TEST_F(PhotoEditingControllerTest, SizeCheckTable)
{
    struct Case {
        const char* name;
        QString path;
        bool passes;
    };
    const QString unreadable = dir.filePath(QStringLiteral("broken.jpg"));
    ASSERT_TRUE(fixtures::writeBytes(unreadable.toStdString(), fixtures::garbage(300, 7)));
    // 50 pixels is the smallest side that passes: 600 x 49 fails by a single pixel although its
    // other side is long. Files that cannot be read pass, because the check turns down only sizes
    // it could measure.
    for (const Case& c : { Case { "40 x 600", jpeg("narrow.jpg", 40, 600), false }, Case { "600 x 49", jpeg("low.jpg", 600, 49), false },
             Case { "50 x 50", jpeg("square.jpg", 50, 50), true }, Case { "unreadable", unreadable, true },
             Case { "missing", dir.filePath(QStringLiteral("none.jpg")), true } }) {
        EXPECT_EQ(PhotoEditingViewController::validateSizeForURL(c.path), c.passes) << c.name;
    }
}

// The overlay of a RAW file whose load outlasts ten seconds says so from then on; a
// JPEG's never does, and a RAW load that ends first takes the title change with it.
TEST_F(PhotoEditingControllerTest, RawTitleAfterTenSecondsOfLoading)
{
    QXPhotoEditingTestHooks slow;
    // One and a half seconds past the tenth second, which leaves a stretch in which the changed
    // RAW title can be seen before the load ends.
    slow.loadDelayMs = 11500;
    QElapsedTimer clock; // started before the slow load's own ten seconds
    clock.start();
    // All three load side by side, so the test waits out the delay once and not once per file.
    Extension raw(dng("slow.dng"), slow);
    Extension jpegInput(jpeg("slow.jpg"), slow);
    Extension quickRaw(dng("quick.dng"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return raw.progressTitle() == QStringLiteral("Processing..."); }, 5000));
    EXPECT_EQ(jpegInput.progressTitle(), QStringLiteral("Processing..."));
    ASSERT_TRUE(testsupport::waitUntil([&] { return quickRaw.loaded; }, 8000));
    // Just before the tenth second (a busy machine may already be past it: then there is nothing to see).
    testsupport::waitUntil([&] { return clock.elapsed() >= 9000; }, 10000);
    // The clock started before the load, so it is never behind the load's own timer: while it
    // shows less than 9800 ms, the ten seconds cannot be over and the old title must still stand.
    if (clock.elapsed() < 9800) {
        EXPECT_EQ(raw.progressTitle(), QStringLiteral("Processing...")) << "not before the tenth second";
    }
    // Three seconds from about the ninth reach past the tenth, where the title changes.
    ASSERT_TRUE(testsupport::waitUntil([&] { return raw.progressTitle() == QStringLiteral("RAW Processing..."); }, 3000));
    EXPECT_EQ(jpegInput.progressTitle(), QStringLiteral("Processing..."));
    // Checked after the tenth second on purpose: only now would a title change left over from the
    // quick load have shown itself.
    EXPECT_TRUE(quickRaw.progressTitle().isEmpty()) << "the quick load's overlay is gone and stays gone";
    ASSERT_TRUE(testsupport::waitUntil([&] { return raw.loaded && jpegInput.loaded; }, 10000));
    EXPECT_TRUE(raw.progressTitle().isEmpty());
}

// Keys reach the commands only without an overlay; backslash's release ends the quick compare unless Shift is held.
TEST_F(PhotoEditingControllerTest, ContainerViewKeys)
{
    Extension extension(jpeg("keys.jpg"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return extension.loaded; }, 15000));
    auto* view = static_cast<QXExtensionContainerView*>(extension.controller.view());
    const auto model = extension.controller.mainModel();
    ASSERT_TRUE(model);
    const auto reaction = std::make_shared<RecordingReaction>();
    model->setReaction(reaction);

    // The same event is used with and without the overlay, so the overlay is the only thing that
    // differs between the two results.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backslash, Qt::NoModifier, QStringLiteral("\\"));
    QXProgress::beginProgressForWindow(&extension.window, QString(), false);
    EXPECT_TRUE(view->performKeyEquivalent(&press)) << "swallowed under the overlay";
    EXPECT_TRUE(reaction->marks.isEmpty()) << "no command runs under the overlay";
    QXProgress::endProgressForWindow(&extension.window, false);
    // The overlay may outlast the call that ends it, so the key is not tried again until it is
    // reported gone.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !QXProgress::isProgressActive(&extension.window); }, 3000));
    view->performKeyEquivalent(&press);
    EXPECT_FALSE(reaction->marks.isEmpty()) << "without the overlay the key reaches the commands";

    // Drops the marks of the key press, so that the checks below see only what the releases send.
    reaction->marks.clear();
    QKeyEvent shiftedRelease(QEvent::KeyRelease, Qt::Key_Backslash, Qt::ShiftModifier, QStringLiteral("|"));
    // sendEvent delivers before it returns, so the marks can be read on the next line without a
    // wait. The shifted release goes first; after the plain one the mark would already be in the
    // list.
    QApplication::sendEvent(view, &shiftedRelease);
    EXPECT_FALSE(reaction->marks.contains(QXExtensionContainerView::kQXUIIdQuickCompareKeyUp));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Backslash, Qt::NoModifier, QStringLiteral("\\"));
    QApplication::sendEvent(view, &release);
    EXPECT_TRUE(reaction->marks.contains(QXExtensionContainerView::kQXUIIdQuickCompareKeyUp));
}

} // namespace

namespace {

// The editor inside a host window with a popover opened over it, composed into one picture.
TEST_F(PhotoEditingControllerTest, ScreenshotOfAPopoverInsideTheEditor)
{
    Extension extension(jpeg("shot.jpg", 320, 200));
    ASSERT_TRUE(testsupport::waitUntil([&] { return extension.loaded; }, 15000));
    testsupport::spinEventLoop(300);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(new QLabel(QStringLiteral("Opacity")));
    layout->addWidget(new QSlider(Qt::Horizontal));
    content->resize(200, 70);
    auto* popover = new QXASuperPopoverController(content, &extension.window);
    popover->color = QColor(0x2b, 0x2b, 0x2e);
    QWidget* view = extension.controller.view();
    const QPoint click(300, 220);
    // A right click made by hand at 300, 220 in the view. The rectangle passed along with it is
    // empty, so this event is what carries the position.
    QMouseEvent event(QEvent::MouseButtonPress, click, view->mapToGlobal(click), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    popover->presentPopoverFromRect(QRectF(), view, &event, qxarrow::kBelow, false);
    ASSERT_TRUE(popover->isSystemPopoverShown());
    testsupport::spinEventLoop(100);
    // A grab covers the window and its children. The popover is a separate top-level window and
    // has to be painted in afterwards.
    QPixmap shot = extension.window.grab();
    {
        // The inner scope ends the painter before the pixmap is saved.
        QPainter painter(&shot);
        // Brings the popover's screen position into the window's coordinates: with the window at
        // 100, 50 and the popover at 380, 300, it is drawn at 280, 250.
        const QPoint at = extension.window.mapFromGlobal(popover->systemPopover()->geometry().topLeft());
        painter.drawPixmap(at, popover->systemPopover()->grab());
    }
    EXPECT_TRUE(shot.save(QDir(testsupport::screenshotFolder()).filePath(QStringLiteral("photos-extension-popover.png"))));
    popover->forceClosePopover();
}

} // namespace
