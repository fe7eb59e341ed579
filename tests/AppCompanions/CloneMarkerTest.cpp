/*
 * Tests when the clone tool's marker is visible and what is sent to the second cursor that draws
 * it. The driver gets its facts about the window from a geometry object and its commands go to a
 * handle, so most tests fake both and read a log of the calls. Visibility and the frozen position
 * go out at once, while the offset waits for the event loop. The last test puts the real overlay
 * view in front of the same recording handle.
 */
#include "Classes/Companions/Clone/QXCloneEchopinDriver.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// What reached the second cursor, in order.
class RecordingHandle : public QXEchopinHandle {
public:
    // Keeps a reference, so the log has to outlive each handle the driver makes.
    explicit RecordingHandle(QStringList& log) : m_log(log) { }
    void setHidden(bool hidden) override { m_log << QStringLiteral("hidden %1").arg(hidden); }
    void setOffset(const QPointF& o) override { m_log << QStringLiteral("offset %1 %2").arg(o.x()).arg(o.y()); }
    void setFrozen(bool frozen) override { m_log << QStringLiteral("frozen %1").arg(frozen); }
    void setFrozenPosition(const QPointF& p) override
    {
        m_log << QStringLiteral("frozenPosition %1 %2").arg(p.x()).arg(p.y());
    }

private:
    QStringList& m_log;
};

// A window at (1000, 500) on the screen holding a 400 × 300 view, whose left 100 points
// another view covers; screen y grows downwards, view y upwards.
struct FakeGeometry : QXCloneEchopinGeometry {
    bool key = true, shown = true, cursor = true;
    QPointF window { 1000, 500 };
    bool isWindowKey() const override { return key; }
    bool isViewShown() const override { return shown; }
    bool isCursorRectsDisabled() const override { return cursor; }
    // Upper bounds are exclusive, so x = 400 and y = 300 are already outside.
    bool hitsView(const QPointF& p) const override { return p.x() >= 100 && p.x() < 400 && p.y() >= 0 && p.y() < 300; }
    QPointF convertPointToScreen(const QPointF& p) const override { return window + QPointF(p.x(), 300 - p.y()); }
};

class CloneMarkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The driver sees later changes to the geometry, which is how tests move the window or
        // take away its focus. The region set next is 250 high and the view 300, leaving a strip
        // that is in the view but outside the region.
        driver = std::make_unique<QXCloneEchopinDriver>(geometry, [this] { return std::make_unique<RecordingHandle>(log); });
        driver->setWorkingRegion({ 0, 0, 400, 250 });
    }
    // The last value each setter got.
    QString last(const QString& what) const
    {
        // The space after the name matters: without it, "frozen" would also find "frozenPosition".
        // Searching backwards gives the latest call, and an empty string means the setter was not
        // called.
        for (qsizetype i = log.size() - 1; i >= 0; --i)
            if (log[i].startsWith(what + u' '))
                return log[i];
        return {};
    }
    bool hidden() const { return last(QStringLiteral("hidden")) == QStringLiteral("hidden 1"); }

    // The order counts: members are destroyed from the last to the first, so the driver goes while
    // the geometry and the log it uses still exist.
    FakeGeometry geometry;
    QStringList log;
    std::unique_ptr<QXCloneEchopinDriver> driver;
};

TEST_F(CloneMarkerTest, ModeOneShowsTheMarkerFrozenAtTheClonePointOnlyInsideTheWorkingRegion)
{
    driver->setClonePoint({ 200, 100 });
    driver->setMode(1);
    EXPECT_FALSE(hidden());
    EXPECT_EQ(last(QStringLiteral("frozen")), QStringLiteral("frozen 1"));
    EXPECT_EQ(last(QStringLiteral("frozenPosition")), QStringLiteral("frozenPosition 1200 700"));
    // y = 280 lies inside the view but beyond the working region's 250, so the region alone must
    // hide the marker.
    driver->setClonePoint({ 200, 280 });
    EXPECT_TRUE(hidden()) << "outside the working region";
    driver->setMode(0);
    EXPECT_EQ(last(QStringLiteral("frozen")), QStringLiteral("frozen 0"));
}

// In mode two the source follows the pointer, keeping the distance between clone point and stamp
// point: source = clone + (current - stamp). At 300 that is 150 + 300 - 250 = 200, over the view;
// at 180 it is 80, left of the 100 where this view begins to be hit.
TEST_F(CloneMarkerTest, ModeTwoShowsTheMarkerOnlyWhereTheSourceLiesOverThisView)
{
    driver->setClonePoint({ 150, 100 });
    driver->setStampPoint({ 250, 100 });
    driver->setMode(2);
    driver->setCurrentPosition({ 300, 100 }); // source at (200, 100)
    EXPECT_FALSE(hidden());
    driver->setCurrentPosition({ 180, 100 }); // source at (80, 100), over the other view
    EXPECT_TRUE(hidden());
    driver->setCurrentPosition({ 300, 100 });
    EXPECT_FALSE(hidden());
}

TEST_F(CloneMarkerTest, EachCauseHidesTheMarkerAndUndoingItShowsItAgain)
{
    driver->setClonePoint({ 200, 100 });
    driver->setMode(1);
    // The first three causes go through setters that update the marker themselves. The other three
    // change facts the driver can only ask for, so it must be told to look again. The last one
    // reads in reverse: the marker needs the cursor rects to be disabled.
    const std::function<void(bool)> causes[] = {
        [&](bool on) { driver->setOptionPressed(on); },
        [&](bool on) { driver->setPopoverShown(on); },
        [&](bool on) { driver->setForceHideEchopin(on); },
        [&](bool on) { geometry.key = !on; driver->adjustEchopinVisibility(); },
        [&](bool on) { geometry.shown = !on; driver->adjustEchopinVisibility(); },
        [&](bool on) { geometry.cursor = !on; driver->adjustEchopinVisibility(); },
    };
    int index = 0;
    for (const auto& cause : causes) {
        cause(true);
        EXPECT_TRUE(hidden()) << "cause " << index;
        // Each cause is undone before the next begins, so a cause that failed to clear would show
        // up under its own index.
        cause(false);
        EXPECT_FALSE(hidden()) << "cause " << index;
        ++index;
    }
}

TEST_F(CloneMarkerTest, AWindowMoveSendsANewFrozenPositionAndOffset)
{
    driver->setClonePoint({ 200, 100 });
    driver->setStampPoint({ 250, 120 });
    driver->setMode(2);
    testsupport::spinEventLoop(20);
    // The offset runs from stamp point to clone point in screen terms: x is 200 - 250 = -50, and y
    // is (300 - 100) - (300 - 120) = 20, with the sign turned by the flipped axis.
    EXPECT_EQ(last(QStringLiteral("offset")), QStringLiteral("offset -50 20"));
    geometry.window = { 10, 20 };
    driver->windowMove();
    // Checked before the event loop runs, as the frozen position is sent within windowMove: (10 +
    // 200, 20 + 300 - 100) = (210, 220).
    EXPECT_EQ(last(QStringLiteral("frozenPosition")), QStringLiteral("frozenPosition 210 220"));
    testsupport::spinEventLoop(20);
    // Both points move with the window, so their distance stays the same, yet an offset has to be
    // sent again.
    EXPECT_EQ(log.filter(QStringLiteral("offset")).size(), 2) << "one more offset after the move";
}

TEST_F(CloneMarkerTest, RepeatsSendNothingAndChangesInOnePassSendOneOffset)
{
    driver->setClonePoint({ 200, 100 });
    driver->setMode(1);
    testsupport::spinEventLoop(20);
    // Taken after the loop has run, so the first pending offset is already in the log and cannot
    // be mistaken for a repeat.
    const qsizetype before = log.size();
    driver->setMode(1);
    driver->setClonePoint({ 200, 100 });
    testsupport::spinEventLoop(20);
    EXPECT_EQ(log.size(), before) << "the same mode and clone point again";

    driver->setClonePoint({ 210, 100 });
    driver->setStampPoint({ 230, 90 });
    driver->setClonePoint({ 220, 100 });
    EXPECT_TRUE(log.filter(QStringLiteral("offset")).size() == 1) << "none yet, the first came earlier";
    // Three changes were made without returning to the event loop, and they collapse into one
    // offset built from the final points: x is 220 - 230 = -10, and y is (300 - 100) - (300 - 90)
    // = -10.
    testsupport::spinEventLoop(20);
    const QStringList offsets = log.filter(QStringLiteral("offset"));
    EXPECT_EQ(offsets.size(), 2);
    EXPECT_EQ(offsets.last(), QStringLiteral("offset -10 -10"));
}

} // namespace

#include "Classes/Companions/Clone/QXCloneEchopinView.h"
#include "Classes/Tools/Clone/QXCloneAndStampView.h"

#include <QApplication>
#include <QCursor>
#include <QTest>

namespace {

// The clone overlay of the tools, its marker through the second cursor: Option held over
// it hides the marker, release shows it again; the overlay itself draws no marker then.
TEST(CloneMarkerView, OptionOverTheCloneToolHidesTheMarkerAndReleaseShowsIt)
{
    // Declared before the window, so that it is destroyed after the view and its handle, which
    // write to it.
    QStringList log;
    QXCloneMarkerProtocol::setFactory([&log](QWidget* view) -> std::unique_ptr<QXCloneMarkerProtocol> {
        return std::make_unique<QXCloneEchopinView>(static_cast<QXCloneAndStampView*>(view),
            [&log] { return std::make_unique<RecordingHandle>(log); });
    });
    QWidget window;
    window.resize(400, 300);
    auto* view = new QXCloneAndStampView(&window);
    // The factory is shared by all views, and its lambda refers to this test's log. It is taken
    // out as soon as the view has made its marker.
    QXCloneMarkerProtocol::setFactory({});
    ASSERT_TRUE(view->marker());
    view->setGeometry(0, 0, 400, 300);
    window.show();
    window.activateWindow();
    // The marker stays hidden while its window is not the key window, so the checks need the
    // window to be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view->setWorkingRegion({ 0, 0, 400, 300 });
    view->setClonePoint({ 200, 150 });
    view->setMode(1);
    QCursor::setPos(window.mapToGlobal(QPoint(100, 100)));
    view->adjustCursor();
    ASSERT_TRUE(view->isCursorRectsDisabled()) << "the tool's cursor is showing";
    // Taking the last entry needs at least one in the list, so this is called only after the
    // marker has been updated.
    const auto lastHidden = [&] { return log.filter(QStringLiteral("hidden")).last(); };
    EXPECT_EQ(lastHidden(), QStringLiteral("hidden 0"));
    // The clone point lies at half the view's height of 300, so y = 150 is the same counted from
    // the top or from the bottom, and the widget's own mapping gives the expected position.
    const QPoint screen = view->mapToGlobal(QPoint(200, 150));
    EXPECT_EQ(log.filter(QStringLiteral("frozenPosition")).last(),
        QStringLiteral("frozenPosition %1 %2").arg(screen.x()).arg(screen.y()));
    EXPECT_EQ(log.filter(QStringLiteral("frozen ")).last(), QStringLiteral("frozen 1"));

    QTest::keyPress(view, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(lastHidden(), QStringLiteral("hidden 1"));
    QTest::keyRelease(view, Qt::Key_Alt, Qt::NoModifier);
    // Releasing the key is followed by a mouse move over the view and a cursor update, so the
    // visibility is judged again with the pointer in place.
    QTest::mouseMove(view, QPoint(100, 100));
    view->adjustCursor();
    EXPECT_EQ(lastHidden(), QStringLiteral("hidden 0"));

    view->setForceHideEchopin(true);
    EXPECT_EQ(lastHidden(), QStringLiteral("hidden 1")) << "the canvas zooms";
    // The forced hiding is lifted first, leaving the hidden view as the cause for the last check.
    view->setForceHideEchopin(false);
    view->hide();
    EXPECT_EQ(lastHidden(), QStringLiteral("hidden 1")) << "a hidden view hides it";
}

} // namespace
