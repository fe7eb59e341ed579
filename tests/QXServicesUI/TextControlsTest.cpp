/*
 * Drives a search field, a text label, a drag-to-adjust number field and a picture background
 * through synthetic input and direct calls, then checks geometry and callbacks. Callbacks write
 * into a delegate or into locals, which the expectations read afterwards. Each test builds its own
 * widgets and sizes them before measuring where the expected rectangles depend on the size.
 */
#include "Frameworks/QXServices/UI/Controls/QXCATextLabel.h"
#include "Frameworks/QXServices/UI/Controls/QXSearchFieldController.h"

#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Keeps every reported text in order, so a test can tell a fresh report from an older one. Escape
// is the one key answered with true, though any key passed here is counted.
struct Delegate : QXSearchFieldControllerDelegate {
    QStringList texts;
    int commands = 0;
    void searchFieldTextDidChange(QXSearchField* field) override { texts << field->text(); }
    bool searchFieldDoCommand(QXSearchField*, int key) override
    {
        ++commands;
        return key == Qt::Key_Escape;
    }
};

TEST(QXSearchFieldController, TheClearButtonShowsExactlyWhileThereIsText)
{
    Delegate delegate;
    QXSearchFieldController controller(&delegate);
    controller.resize(200, 24);
    controller.show();
    EXPECT_FALSE(controller.clearSearchFieldButton()->isVisible());
    QTest::keyClicks(controller.searchField(), "sky");
    EXPECT_TRUE(controller.clearSearchFieldButton()->isVisible());
    EXPECT_EQ(delegate.texts.last(), "sky");
    // Clearing has to report like typing does: the last recorded text turns from "sky" to "" only
    // if the delegate is called again.
    controller.clearSearchFieldButtonClicked();
    EXPECT_TRUE(controller.searchField()->text().isEmpty());
    EXPECT_EQ(delegate.texts.last(), "");
    EXPECT_FALSE(controller.clearSearchFieldButton()->isVisible());
    QTest::keyClick(controller.searchField(), Qt::Key_Escape);
    // A count of exactly one also shows that typing s, k, y and clearing were not passed on as
    // commands.
    EXPECT_EQ(delegate.commands, 1);
}

TEST(QXSearchField, PlaceholderIsLocalisedOnlyWhenAsked)
{
    QXSearchField field;
    field.setPlaceholderString("Search filters");
    EXPECT_EQ(field.nonLocalizedPlaceholder(), "Search filters");
    EXPECT_EQ(field.placeholderText(), "Search filters");
    field.setPlaceholderString(QString()); // no text keeps the stored one
    EXPECT_EQ(field.nonLocalizedPlaceholder(), "Search filters");
}

TEST(QXCATextLabel, OneLineIsCentredAndWrappingFillsTheBounds)
{
    QXCATextLabel label;
    label.setTitle("Exposure");
    label.resize(120, 40);
    const QFontMetricsF metrics(label.labelFont());
    // With a line of 17.6, the floor gives 17, (40 - 17) * 0.5 is 11.5 and the inset 11, so the
    // text runs from 11 to 29.
    const double inset = std::floor((40 - std::floor(metrics.height() + metrics.lineWidth())) * 0.5);
    EXPECT_DOUBLE_EQ(label.textRect().top(), inset);
    EXPECT_DOUBLE_EQ(label.textRect().bottom(), 40 - inset);
    label.setMultiline(true);
    EXPECT_EQ(label.textRect(), QRectF(0, 0, 120, 40));
    const QSize size = label.sizeForCurrentString();
    // The 20 is added before rounding up: an advance of 61.3 gives 82. An empty title leaves just
    // the 20.
    EXPECT_EQ(size.width(), int(std::ceil(metrics.horizontalAdvance("Exposure") + 20)));
    label.setTitle(QString());
    EXPECT_EQ(label.sizeForCurrentString().width(), 20);
}

} // namespace

#include "Frameworks/QXServices/UI/Controls/QXFineTuneTextField.h"

namespace {

TEST(QXFineTuneTextField, EachDragStepNudgesByOne)
{
    QXFineTuneTextField field;
    field.resize(80, 20);
    field.setStepWidth(4);
    std::vector<qint64> deltas;
    field.setChangeHandler([&](qint64 delta) { deltas.push_back(delta); });
    QTest::mousePress(&field, Qt::LeftButton, {}, QPoint(40, 10));
    // 13 pixels at 4 per step make three steps with 1 left over. Position 44 is one step from the
    // press, hence two back, each reported as its own call.
    QTest::mouseMove(&field, QPoint(53, 10)); // three whole steps to the right
    QTest::mouseMove(&field, QPoint(44, 10)); // two back
    QTest::mouseRelease(&field, Qt::LeftButton, {}, QPoint(44, 10));
    EXPECT_EQ(deltas, (std::vector<qint64> { 1, 1, 1, -1, -1 }));
}

} // namespace

#include "Frameworks/QXServices/UI/Controls/QXBackgroundView.h"

namespace {

TEST(QXBackgroundView, PicturesFitFillOrStretchAndStayCentred)
{
    QXBackgroundView view;
    view.resize(200, 200);
    QPixmap picture(100, 50);
    picture.fill(Qt::gray);
    view.setBackgroundImage(picture);
    struct Case {
        qint32 mode;
        QRectF expected;
    };
    int announced = 0;
    view.setContentModeObserver([&](qint32) { ++announced; });
    // The 100x50 picture is scaled by 2 to fit, leaving (200 - 100) / 2 = 50 above, and by 4 to
    // fill, giving x = (200 - 400) / 2 = -100. Mode 0 ignores the proportions.
    for (const Case& c : { Case { 1, { 0, 50, 200, 100 } }, Case { 2, { -100, 0, 400, 200 } }, Case { 0, { 0, 0, 200, 200 } } }) {
        view.setContentMode(c.mode);
        EXPECT_EQ(view.imageRect(), c.expected) << c.mode;
    }
    EXPECT_EQ(announced, 3);
}

} // namespace
