/*
 * Checks the luminosity tool's bar of zone cells and the buttons around it. Clicks on the real
 * buttons change the bar's enabled numbers, the tool hears of them through
 * validateZonesVisibility, and Apply goes on to the delegate. The two small classes below count
 * those calls, so a test can tell one report from several.
 */
#include "Classes/Masks/Luminosity/QXLuminocityMaskToolController.h"
#include "tests/common/TestSupport.h"

#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Counts the bar's zone reports.
class CountingToolController : public QXLuminocityMaskToolController {
public:
    // The base version is not called, so a report raises the count and does nothing else.
    void validateZonesVisibility() override { ++validations; }
    int validations = 0;
};

// Overrides Apply alone; other delegate calls end in the base class's own versions.
class ApplyOnlyDelegate : public QXLuminocityMaskToolControllerDelegate {
public:
    void luminocityMaskToolApplyButtonClicked(QXLuminocityMaskToolController*) override { ++applies; }
    int applies = 0;
};

} // namespace

TEST(LuminosityZoneBar, ElevenCellsFromBlackToWhiteWithTheirTitlesAndBorders)
{
    QXLuminocityMaskNumbersBarView bar;
    ASSERT_EQ(bar.cells().size(), 11);
    EXPECT_EQ(bar.width(), 284) << "11 × 24 + 10 × 2";
    for (int i = 0; i <= 10; ++i) {
        QXLuminocityMaskCell* cell = bar.cells().at(i);
        EXPECT_EQ(cell->number(), i);
        EXPECT_EQ(cell->button()->text(), QString::number(i));
        // Cell i is the grey i / 10, so cell 3 has a red of 0.3. Titles turn from white to dark
        // grey at 6, which leaves the middle grey of cell 5 with a white one.
        EXPECT_NEAR(cell->backgroundColor().redF(), i / 10.0, 1e-3) << "cell " << i;
        EXPECT_EQ(cell->titleColor(), i < 6 ? QColor(255, 255, 255) : QColor(64, 64, 64)) << "cell " << i;
        // Only the two darkest cells have a border.
        EXPECT_EQ(cell->borderWidth() > 0, i <= 1) << "cell " << i;
    }
    EXPECT_NEAR(bar.cells().at(5)->backgroundColor().redF(), 0.5, 1e-3);
    EXPECT_EQ(bar.cells().at(0)->borderColor(), QColor(58, 58, 58));
    EXPECT_EQ(bar.cells().at(1)->borderColor(), QColor(64, 64, 64));

    bar.setEnabledNumbers({ 0, 10 });
    EXPECT_EQ(bar.enabledNumbers(), (QList<qint64> { 0, 10 }));
    EXPECT_EQ(bar.selectedCells().size(), 2);
    EXPECT_EQ(bar.unselectedCells().size(), 9);
}

TEST(LuminosityZoneBar, ZoneClicksSelectAllAndTheDelegate)
{
    CountingToolController tool;
    tool.resize(640, 44);
    tool.show();
    QXLuminocityMaskNumbersBarView* bar = tool.numbersBarView();
    QTest::mouseClick(bar->cells().at(3)->button(), Qt::LeftButton);
    EXPECT_EQ(bar->enabledNumbers(), (QList<qint64> { 3 }));
    EXPECT_EQ(tool.validations, 1) << "the owner hears every zone click";
    QTest::mouseClick(bar->cells().at(3)->button(), Qt::LeftButton);
    EXPECT_TRUE(bar->enabledNumbers().isEmpty());

    // One report covers all eleven cells: the two clicks on cell 3 made two, and this click makes
    // the third.
    QTest::mouseClick(tool.selectAllButton(), Qt::LeftButton);
    EXPECT_EQ(bar->selectedCells().size(), 11);
    EXPECT_EQ(tool.validations, 3) << "Select All is reported like a zone click";

    QTest::mouseClick(tool.showMaskButton(), Qt::LeftButton);
    EXPECT_TRUE(tool.showMaskEnabled());
    EXPECT_TRUE(tool.showMaskButton()->pushed());
    // The link works both ways: the click set the property, and clearing the property releases the
    // button.
    tool.setShowMaskEnabled(false);
    EXPECT_FALSE(tool.showMaskButton()->pushed());

    // Without a delegate, and with one that answers only Apply, nothing else happens.
    QTest::mouseClick(tool.applyButton(), Qt::LeftButton);
    ApplyOnlyDelegate delegate;
    tool.setDelegate(&delegate);
    QTest::mouseClick(tool.cancelButton(), Qt::LeftButton);
    tool.luminocityMaskCreationDidStart();
    EXPECT_EQ(delegate.applies, 0);
    QTest::mouseClick(tool.applyButton(), Qt::LeftButton);
    EXPECT_EQ(delegate.applies, 1);

    bar->setEnabledNumbers({ 2, 3, 4, 8 });
    tool.grab().save(testsupport::screenshotFolder() + QStringLiteral("/masks-luminosity-zones.png"));
}
