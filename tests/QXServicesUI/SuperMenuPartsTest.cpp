/*
 * Follows a menu from its items to the popover that shows them, then tests a window that dims
 * under a sheet. Two process-wide settings choose the road: the extension switch selects the
 * system popover, and the binding selects the view that draws the rows. Both must be set before
 * show(), and the fixture undoes them afterwards. The dimming window reacts to a window-modal
 * dialog with a short delay, so its tests wait for the state to change. Two of the tests also save
 * a picture of the result.
 */
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenuItem.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "Frameworks/QXServices/UI/Common/QXExtSuperMenuView.h"
#include "Frameworks/QXServices/UI/Common/QXNSPopoverAdapter.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractDimmWindow.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"

#include "TestSupport.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Adds nothing but a type of its own, which is all that itemClass() needs to tell it apart.
class QXCropLikeMenuItem : public QXASuperMenuItem {
public:
    using QXASuperMenuItem::QXASuperMenuItem;
};

TEST(SuperMenuItemClass, APlainApplicationItemIsAPlainItemItsSubclassesStayTheirOwn)
{
    const QXASuperMenuItem plain(QStringLiteral("Normal"));
    const QXCropLikeMenuItem crop(QStringLiteral("3:2"));
    const QXSuperMenuItem base;
    const QXAppStyleMenuItem styled(QStringLiteral("Styled"));
    // A plain application item reports the base class although its C++ type is the derived one.
    // Code that groups items by itemClass() therefore treats the two alike, while real subclasses
    // keep their own identity.
    EXPECT_EQ(plain.itemClass(), std::type_index(typeid(QXSuperMenuItem)));
    EXPECT_EQ(crop.itemClass(), std::type_index(typeid(QXCropLikeMenuItem)));
    EXPECT_EQ(base.itemClass(), std::type_index(typeid(QXSuperMenuItem)));
    EXPECT_EQ(styled.itemClass(), std::type_index(typeid(QXAppStyleMenuItem)));
    const auto separator = QXASuperMenuItem::separatorItem();
    EXPECT_TRUE(separator->isSeparatorItem());
    EXPECT_FALSE(separator->isEnabled());
    EXPECT_EQ(separator->itemClass(), std::type_index(typeid(QXSuperMenuItem)));
}

// The menu is declared after the window, so it is destroyed first, and TearDown closes it before
// that. The anchor is a child of the window, which deletes it.
struct SuperMenuRoadTest : ::testing::Test {
    QWidget window;
    QXButton* anchor = new QXButton(&window);
    QXASuperMenu menu;

    void SetUp() override
    {
        window.setGeometry(100, 100, 420, 300);
        anchor->setText("Blend");
        anchor->setGeometry(40, 40, 80, 24);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (const char* title : { "Normal", "Multiply", "Screen" })
            menu.addItem(std::make_shared<QXAppStyleMenuItem>(QString::fromLatin1(title)));
        // The separator is an item like the others, so it takes a row and brings the total to
        // five.
        menu.addItem(QXASuperMenuItem::separatorItem());
        menu.addItem(std::make_shared<QXAppStyleMenuItem>(QStringLiteral("Overlay")));
        menu.items().front()->setState(QXSuperMenuItem::OnState);
    }
    void TearDown() override
    {
        menu.close();
        // The binding and the switch are static and outlast the menu. Left set, they would send
        // the next test down the wrong road.
        QXSuperMenuContentDisplaying::unbind();
        QXASuperPopoverController::setUsesExtensionPopovers(false);
    }
};

TEST_F(SuperMenuRoadTest, TheStandaloneRoadKeepsTheFrameworksPopoverAndRowView)
{
    menu.show(anchor);
    ASSERT_TRUE(menu.isShown());
    EXPECT_EQ(dynamic_cast<QXNSPopoverAdapter*>(menu.popoverController()), nullptr);
    // Checked before the cast below, because a dynamic_cast of a null pointer gives null too and
    // would prove nothing.
    ASSERT_NE(menu.contentController(), nullptr);
    EXPECT_EQ(dynamic_cast<QXExtSuperMenuView*>(menu.contentController()), nullptr);
    // An invalid QColor stands for "no colour set" here.
    EXPECT_FALSE(menu.contentController()->backgroundColor().isValid()) << "the popover paints the body";
}

TEST_F(SuperMenuRoadTest, TheExtensionRoadShowsRowsInTheBoundViewOverTheMenusColourInASystemPopover)
{
    QXASuperPopoverController::setUsesExtensionPopovers(true);
    QXSuperMenuContentDisplaying::bind<QXExtSuperMenuView>();
    int closes = 0;
    menu.setCloseCallback([&] { ++closes; });
    menu.show(anchor);
    ASSERT_TRUE(menu.isShown());

    auto* adapter = dynamic_cast<QXNSPopoverAdapter*>(menu.popoverController());
    ASSERT_NE(adapter, nullptr);
    EXPECT_TRUE(adapter->isSystemPopoverShown());
    auto* view = dynamic_cast<QXExtSuperMenuView*>(menu.contentController());
    ASSERT_NE(view, nullptr);
    // On this road the menu's colour goes to the view, which the standalone road leaves without
    // one.
    EXPECT_EQ(view->backgroundColor(), menu.settings().color());
    EXPECT_EQ(view->rowCount(), 5);

    // The popover window's whole frame takes the colour, under everything else, at every size.
    QWidget* popoverWindow = view->window();
    ASSERT_EQ(popoverWindow, adapter->systemPopover());
    // The rows' view shows in its window on the next turn of the loop.
    ASSERT_TRUE(testsupport::waitUntil([&] { return view->backgroundPopoverView() != nullptr; }, 2000));
    QXSView* fill = view->backgroundPopoverView();
    EXPECT_EQ(fill->parentWidget(), popoverWindow);
    EXPECT_EQ(fill->backgroundColor(), menu.settings().color());
    // Qt stacks sibling widgets in the order of the children list, so index 0 is the lowest.
    EXPECT_EQ(popoverWindow->children().indexOf(fill), 0) << "beneath the window's other views";
    EXPECT_EQ(fill->geometry(), popoverWindow->rect());
    popoverWindow->resize(popoverWindow->size() + QSize(30, 10));
    // Checked straight after the resize with no event loop in between, so the fill must follow the
    // window during that call.
    EXPECT_EQ(fill->geometry(), popoverWindow->rect());
    const QColor other(0x40, 0x20, 0x20);
    view->setBackgroundColor(other);
    // A colour given to the view after the fill exists is passed on to it; the menu's own colour
    // is then put back for the picture.
    EXPECT_EQ(fill->backgroundColor(), other);
    view->setBackgroundColor(menu.settings().color());

    // The picture is 40 pixels larger each way and the popover is drawn at 20,20, which leaves a
    // dark border of 20 pixels all round.
    QImage picture(popoverWindow->size() + QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0x10, 0x10, 0x12));
    {
        QPainter painter(&picture);
        painter.drawPixmap(20, 20, popoverWindow->grab());
    }
    const QString path = QDir(testsupport::screenshotFolder()).filePath("super-menu-extension.png");
    EXPECT_TRUE(picture.save(path)) << path.toStdString();

    // A click elsewhere in the application closes it, once.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(300, 250));
    EXPECT_FALSE(menu.isShown());
    EXPECT_EQ(closes, 1);
}

TEST_F(SuperMenuRoadTest, AMenuViewWithoutAColourLeavesThePopoverWindowAlone)
{
    // Binds the view without turning on the extension popovers, a mix that gives the right view
    // class but no colour and so no fill.
    QXSuperMenuContentDisplaying::bind<QXExtSuperMenuView>();
    menu.show(anchor); // the standalone road gives the view no colour
    auto* view = dynamic_cast<QXExtSuperMenuView*>(menu.contentController());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->backgroundPopoverView(), nullptr);
    // A later colour reaches the view only: there is no window fill to give it to.
    view->setBackgroundColor(Qt::red);
    EXPECT_EQ(view->backgroundPopoverView(), nullptr);
}

struct DimmWindowTest : ::testing::Test {
    QXAbstractDimmWindow window;
    void SetUp() override
    {
        window.resize(480, 300);
        // Matches the fixed height of the top bar below; the dimmed area starts under it when the
        // height correction is on.
        window.setPatternHeight(38);
        auto* layout = new QVBoxLayout(&window);
        auto* bar = new QLabel(QStringLiteral("  Top bar"), &window);
        bar->setFixedHeight(38);
        bar->setStyleSheet(QStringLiteral("background: #2c2c30; color: white;"));
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar);
        auto* body = new QLabel(QStringLiteral("The picture"), &window);
        body->setAlignment(Qt::AlignCenter);
        body->setStyleSheet(QStringLiteral("background: #7a8fa6; color: black;"));
        layout->addWidget(body, 1);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

TEST_F(DimmWindowTest, AWindowModalSheetDimsTheWindowUntilItCloses)
{
    for (const bool correct : { false, true }) {
        window.setCorrectDimmBackgroundHeight(correct);
        auto* sheet = new QDialog(&window);
        sheet->setWindowModality(Qt::WindowModal);
        sheet->resize(200, 80);
        sheet->show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return window.isDimmed(); }));
        // With the correction the top 38 pixels stay clear and 300 - 38 = 262 remain; without it
        // the whole window is dimmed.
        const QRect expected = correct ? QRect(0, 38, 480, 262) : window.rect();
        EXPECT_EQ(window.dimmBackgroundRect(), expected);
        auto* dimm = window.findChild<QXSView*>(QStringLiteral("QXDimmBackground"));
        ASSERT_NE(dimm, nullptr);
        EXPECT_EQ(dimm->geometry(), expected);
        EXPECT_FALSE(dimm->userInteractionEnabled()) << "the dimmed window takes no clicks";
        if (!correct) {
            const QString path = QDir(testsupport::screenshotFolder()).filePath("dimmed-window.png");
            EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
        }
        window.resize(500, 320);
        // The rectangle is asked for again because the expected one above was for the old size.
        // The dimming view must already have followed.
        EXPECT_EQ(dimm->geometry(), window.dimmBackgroundRect());
        sheet->close();
        delete sheet;
        ASSERT_TRUE(testsupport::waitUntil([&] { return !window.isDimmed(); }));
        // The view must be gone from the window, not merely hidden, so the pointer above is no
        // longer usable.
        EXPECT_EQ(window.findChild<QXSView*>(QStringLiteral("QXDimmBackground")), nullptr);
        // The next pass expects the 480 by 300 size again.
        window.resize(480, 300);
    }
}

TEST_F(DimmWindowTest, FullScreenSwitchesOnlyWithTheBehaviourOnAndAMissingPatternDrawsNothing)
{
    window.setPatternImageName(QStringLiteral("no_such_pattern"));
    EXPECT_TRUE(window.patternImage().isNull());
    // Grabbing forces a paint while the pattern image is null.
    window.grab(); // paints without the picture
    // With the behaviour still off, the toggle must leave the window as it is.
    window.toggleFullScreen();
    EXPECT_FALSE(window.isFullScreen());
    window.setFullScreenBehaviour(true);
    window.toggleFullScreen();
    EXPECT_TRUE(window.windowState() & Qt::WindowFullScreen);
    window.toggleFullScreen();
    EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen);
}

} // namespace
