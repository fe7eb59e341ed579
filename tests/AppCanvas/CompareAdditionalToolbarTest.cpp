// The compare toolbar's two split styles: one is always chosen, the chosen button cannot be
// released by a click, and the delegate hears each choice with the chosen button's state.
#include "Classes/Canvas/Compare/QXCompareAdditionalToolbar.h"
#include "Classes/Canvas/Compare/QXCompareAdditionalToolbarDelegate.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Writes each call down as text with the state as 1 or 0, so "curtain 1" means the curtain button
// is pushed. One list for both styles keeps their order.
struct Recorder : QXCompareAdditionalToolbarDelegate {
    QStringList calls;
    void curtainModeDidClick(bool pushed) override { calls << QStringLiteral("curtain %1").arg(pushed); }
    void verticalModeDidClick(bool pushed) override { calls << QStringLiteral("vertical %1").arg(pushed); }
};

} // namespace

TEST(CompareAdditionalToolbar, ShowingChoosesTheCurtainUnlessOnlyTheVerticalModeIsPushed)
{
    struct Case {
        bool curtain, vertical;
        const char* call;
        bool curtainAfter;
    };
    // Both pushed and neither pushed fall back to the curtain; the vertical style stays only when
    // it is pushed alone. Each case gets a new toolbar.
    for (const Case& c : { Case { false, false, "curtain 1", true }, Case { true, false, "curtain 1", true },
             Case { true, true, "curtain 1", true }, Case { false, true, "vertical 1", false } }) {
        QXCompareAdditionalToolbar toolbar;
        Recorder delegate;
        toolbar.setDelegate(&delegate);
        // The states are set before showing, and just one call is expected in all, so setting them
        // from code must not reach the delegate.
        toolbar.curtainButton()->setPushed(c.curtain);
        toolbar.verticalModeButton()->setPushed(c.vertical);
        toolbar.show();
        EXPECT_EQ(delegate.calls, QStringList { QString::fromLatin1(c.call) }) << c.curtain << c.vertical;
        EXPECT_EQ(toolbar.curtainButton()->pushed(), c.curtainAfter) << c.curtain << c.vertical;
    }
}

TEST(CompareAdditionalToolbar, ClicksChooseOneStyleAtATime)
{
    QXCompareAdditionalToolbar toolbar;
    Recorder delegate;
    toolbar.setDelegate(&delegate);
    toolbar.show();
    // Showing has already reported the curtain; without this the counts below would include it.
    delegate.calls.clear();
    QXButton* curtain = toolbar.curtainButton();
    QXButton* vertical = toolbar.verticalModeButton();

    QTest::mouseClick(vertical, Qt::LeftButton);
    EXPECT_EQ(delegate.calls, QStringList { QStringLiteral("vertical 1") });
    EXPECT_TRUE(vertical->pushed());
    EXPECT_FALSE(vertical->isEnabled()) << "the chosen style cannot be released by a click";
    EXPECT_FALSE(curtain->pushed());
    EXPECT_TRUE(curtain->isEnabled());

    // The button is disabled by now, so the click must neither release it nor call the delegate
    // again.
    QTest::mouseClick(vertical, Qt::LeftButton);
    EXPECT_EQ(delegate.calls.size(), 1) << "a click on the chosen style does nothing";

    QTest::mouseClick(curtain, Qt::LeftButton);
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("curtain 1"));
    EXPECT_TRUE(curtain->pushed());
    EXPECT_FALSE(curtain->isEnabled());
    EXPECT_FALSE(vertical->pushed());
    EXPECT_TRUE(vertical->isEnabled());

    // Shown again after the vertical style was chosen: the delegate hears it again.
    QTest::mouseClick(vertical, Qt::LeftButton);
    // Hiding must keep the choice, because showing again reads the buttons to decide which style
    // to report.
    toolbar.hide();
    delegate.calls.clear();
    toolbar.show();
    EXPECT_EQ(delegate.calls, QStringList { QStringLiteral("vertical 1") });

    // There is no layout around the toolbar to size it, so it takes its preferred size before
    // being grabbed.
    toolbar.resize(toolbar.sizeHint());
    EXPECT_TRUE(toolbar.grab().save(
        QDir(testsupport::screenshotFolder()).filePath(QStringLiteral("compare-additional-toolbar.png"))));
}

TEST(CompareAdditionalToolbar, EachStyleHasAPictureOfItsOwnThatIsNoEmptyBox)
{
    QXCompareAdditionalToolbar toolbar;
    const QImage curtain = toolbar.curtainButton()->image().toImage();
    const QImage vertical = toolbar.verticalModeButton()->image().toImage();
    ASSERT_FALSE(curtain.isNull());
    ASSERT_FALSE(vertical.isNull());
    EXPECT_NE(curtain, vertical);
    // Inside each of the two side-by-side frames something is drawn, not just its outline.
    const auto drawnInside = [&](double fromX, double toX) {
        int drawn = 0;
        // Scans a band inside the frames, clear of their top and bottom edges: in a picture 20
        // high, rows 8 to 13. Sizes are taken from the picture, so the test holds at any
        // resolution.
        for (int y = vertical.height() * 2 / 5; y < vertical.height() * 7 / 10; ++y)
            for (int x = int(vertical.width() * fromX); x < int(vertical.width() * toX); ++x)
                drawn += qAlpha(vertical.pixel(x, y)) > 128;
        return drawn;
    };
    // The two column ranges leave out the middle from 0.4 to 0.55, so each frame has to have
    // content of its own.
    EXPECT_GT(drawnInside(0.2, 0.4), 0);
    EXPECT_GT(drawnInside(0.55, 0.75), 0);
}
