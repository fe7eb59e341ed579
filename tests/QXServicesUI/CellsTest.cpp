/*
 * Checks where button titles, text lines and the search icon are placed. The rectangle functions
 * are tried with plain bounds, and live fields are then shown, focused and resized to see that
 * their text margins or alignment follow. Focus decides between the shown, edited and selected
 * layouts, so the field tests wait for the window to be exposed and use a second line edit to take
 * the focus away or pass it on.
 */
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXButtonCell.h"
#include "Frameworks/QXServices/UI/Controls/QXRightMarginTextFieldCell.h"
#include "Frameworks/QXServices/UI/Controls/QXSearchField.h"
#include "Frameworks/QXServices/UI/Controls/QXVertCenteredTextFieldCell.h"

#include <QFontMetricsF>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ButtonCell, TheTitleIsA16PointLine4PointsAboveTheMiddle)
{
    const QXButtonCell cell;
    struct Case {
        QRectF bounds;
        QRectF title;
    };
    // The top is (height - 16) / 2 - 4: for a height of 40 that is 12 - 4 = 8, for 24 it is 4 - 4
    // = 0. For 16 it is -4, so the title sticks out above its bounds and is not clamped.
    for (const Case& c : { Case { { 0, 0, 80, 24 }, { 0, 0, 80, 16 } },
             Case { { 0, 0, 60, 40 }, { 0, 8, 60, 16 } }, Case { { 5, 0, 30, 16 }, { 5, -4, 30, 16 } } })
        EXPECT_EQ(cell.titleRectForBounds(c.bounds), c.title);

    QXButton button;
    EXPECT_EQ(button.cell(), nullptr);
    button.setCell(std::make_shared<QXButtonCell>());
    ASSERT_NE(button.cell(), nullptr);
    button.setText("Apply");
    button.resize(80, 40);
    // Grabbing makes the button paint with the cell set, so this also runs the drawing code
    // without a window.
    EXPECT_FALSE(button.grab().isNull());
}

TEST(VertCenteredTextFieldCell, TheLineSitsInTheMiddleShownAndEdited)
{
    QWidget window;
    auto* field = new QXVertCenteredTextFieldCell(QStringLiteral("Preset name"), &window);
    auto* other = new QLineEdit(&window);
    field->setGeometry(10, 10, 160, 40);
    other->setGeometry(10, 60, 160, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const double line = QFontMetricsF(field->font()).height();
    const QRectF drawing = field->drawingRectForBounds(QRectF(0, 0, 160, 40));
    EXPECT_EQ(drawing.top(), std::floor((40 - line) * 0.5));
    EXPECT_DOUBLE_EQ(drawing.height(), line + 2);
    EXPECT_EQ(drawing.width(), 160);
    EXPECT_EQ(field->textMargins().top(), int(drawing.top()));
    EXPECT_FALSE(field->isEditingOrSelecting());

    // Editing starts in the same rectangle: the text does not jump.
    const QMargins shown = field->textMargins();
    field->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(field->isEditingOrSelecting()) << "only while editing starts";
    EXPECT_EQ(field->textMargins(), shown);
    // The margin depends on the height, so a resize has to compute it again, even while the field
    // has the focus.
    field->resize(160, 60);
    EXPECT_EQ(field->textMargins().top(), int(std::floor((60 - line) * 0.5)));
}

TEST(RightMarginTextFieldCell, KeepsTwentyPointsAtBothEndsShownEditedAndSelected)
{
    QWidget window;
    auto* field = new QXRightMarginTextFieldCell(QStringLiteral("Workspace"), &window);
    auto* before = new QLineEdit(&window);
    // This field is created second and so follows the other in the tab order; Tab from here wraps
    // round to the field under test.
    before->setGeometry(10, 60, 200, 24);
    field->setGeometry(10, 10, 200, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QRectF bounds(0, 0, 200, 24);
    EXPECT_EQ(field->titleRectForBounds(bounds), bounds) << "off: the platform's";
    EXPECT_EQ(field->textMargins(), QMargins());
    field->setUseRightMargin(true);
    struct Case {
        QRectF (QXRightMarginTextFieldCell::*rect)(const QRectF&) const;
        QRectF expected;
    };
    // From a width of 200, the title and editing frames lose 20 at each end and keep 160. The
    // selecting frame loses only the right 20, so it starts at 0 and is 180 wide.
    for (const Case& c : { Case { &QXRightMarginTextFieldCell::titleRectForBounds, { 20, 0, 160, 24 } },
             Case { &QXRightMarginTextFieldCell::editingFrame, { 20, 0, 160, 24 } },
             Case { &QXRightMarginTextFieldCell::selectingFrame, { 0, 0, 180, 24 } } })
        EXPECT_EQ((field->*c.rect)(bounds), c.expected);
    EXPECT_EQ(field->textMargins(), QMargins(20, 0, 20, 0));

    before->setFocus();
    // A real key press is needed, because the reason for the focus counts: arriving by Tab selects
    // the text, arriving by a click does not.
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(field->hasFocus());
    EXPECT_EQ(field->textFrame(), QRectF(0, 0, 180, 24)) << "tabbed into: selected";
    EXPECT_EQ(field->textMargins(), QMargins(0, 0, 20, 0));
    // Losing the focus must bring back the margins of the shown state, or the click below would
    // start from those of the selection.
    before->setFocus();
    EXPECT_EQ(field->textMargins(), QMargins(20, 0, 20, 0));
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(100, 12));
    ASSERT_TRUE(field->hasFocus());
    EXPECT_EQ(field->textFrame(), QRectF(20, 0, 160, 24)) << "clicked: edited";
}

TEST(SearchFieldCell, NoCancelButtonAndTheCentredLookWhileEmptyAndNotEdited)
{
    QWidget window;
    auto* field = new QXSearchField(&window);
    auto* other = new QLineEdit(&window);
    field->setPlaceholderString(QStringLiteral("Search"));
    field->setGeometry(10, 10, 240, 24);
    other->setGeometry(10, 50, 100, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The centred look requires that the field is not being edited, so the focus is put elsewhere
    // before anything is measured.
    other->setFocus();

    EXPECT_TRUE(field->cell().isCenteredLook());
    EXPECT_FALSE(field->isClearButtonEnabled());
    EXPECT_EQ(field->cell().searchButtonBackgroundColor(), QColor(Qt::black));
    EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // The field is 240 wide, so its middle is at 120. The icon has to end before that and still be
    // clear of the left edge.
    const QRectF centred = field->searchButtonRect();
    EXPECT_GT(centred.left(), 60) << "beside the centred placeholder";
    EXPECT_LT(centred.right(), 120);

    field->setText("sky");
    EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(field->searchButtonRect().left(), QXSearchFieldCell::kButtonInset);
    // Emptied and then focused: being empty is not enough for the centred look, which returns only
    // when the focus leaves again.
    field->clear();
    field->setFocus();
    EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft) << "edited: at the start";
    other->setFocus();
    EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_FALSE(field->grab().isNull());
}

} // namespace
