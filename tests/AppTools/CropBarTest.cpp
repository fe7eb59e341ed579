// The crop bar in the real window over the real processor: ratios and their menu, custom
// ratios and their file, the angle, size fields, reset, and leaving with Apply or Cancel.
#include "tests/AppTools/CropToolsTestSupport.h"

#include "Classes/Commands/QXDocumentCommands.h"
#include "Classes/Tools/Crop/QXCropCustomRatioWindow.h"
#include "Classes/Tools/Crop/QXCropRatios.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Common/QXSingleSliderPopoverController.h"
#include "Frameworks/QXServices/UI/Controls/QXSSliderView.h"
#include "Frameworks/QXServices/UI/Controls/QXFineTuneTextField.h"
#include "Frameworks/QXServices/UI/Controls/QXEditableTextField.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using croptest::CropToolsTest;
using mainviewtest::waitForMode;

namespace {

// Runs the bar's own selection handler with the menu's item for the tag. ASSERT_TRUE in a void
// helper leaves only the helper: with a tag the menu lacks, the test is marked failed but the
// caller goes on with the ratio it had before.
void choose(QXCropModeViewController& bar, qint64 tag)
{
    auto item = bar.cropRatioMenu().itemWithTag(tag);
    ASSERT_TRUE(item) << tag;
    bar.cropRatioMenuItemSelected(*item);
}

// Types a custom ratio into a fresh window and presses OK; true when the window closed.
bool enterCustom(QXCropModeViewController& bar, const QString& width, const QString& height)
{
    bar.enterCustomAspectRatioPressed();
    QXCropCustomRatioWindow* window = bar.cropRatioWindow();
    // A window that never opened and one that refused its values both give false, so a caller
    // expecting a refusal should also look at the window itself.
    if (!window || !window->isVisible())
        return false;
    window->widthTextField()->setText(width);
    window->heightTextField()->setText(height);
    window->onOk();
    return !window->isVisible();
}

// The crop description holds its rotation in radians, while the bar takes and shows degrees: π/4
// becomes 45.
double degrees(double radians)
{
    return radians * 180 / std::numbers::pi;
}

// Counts the paints each watched widget receives.
struct PaintCounter : QObject {
    // Keyed by widget. A widget that was not painted has no entry, and value() reads that as 0.
    QHash<QObject*, int> paints;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        // False passes the event on, so the watched widget still paints as usual.
        return false;
    }
};

} // namespace

TEST_F(CropToolsTest, RatioMenuLocksMarksAndTellsTheOverlay)
{
    const auto document = openSettled();
    ASSERT_TRUE(document);
    QXCropModeViewController* bar = enterCrop(document);
    ASSERT_TRUE(bar);
    auto& crop = settings(document);
    // The observer holds this counter by reference and is removed at the end of the body. Keep
    // checks in between to EXPECT, as an ASSERT here would return with the observer still
    // registered.
    int params = 0;
    const auto token = QXNotificationCenter::defaultCenter().addObserver(
        QXCropModeSettings::QXCropDescParamDidChangeNotification, &crop, [&](const QXNotification&) { ++params; });

    choose(*bar, 3);
    EXPECT_TRUE(bar->lockButton()->pushed());
    EXPECT_EQ(crop.cropDescription()->aspectRatio(), QXAspectRatio3x2);
    // Only the start is compared, so whatever follows the ratio in the button's text does not
    // matter.
    EXPECT_TRUE(bar->btnRatio()->text().startsWith(QStringLiteral("3:2")));
    EXPECT_EQ(params, 1) << "an in-place ratio edit reaches the overlay";
    choose(*bar, 16);
    EXPECT_FALSE(bar->lockButton()->pushed());
    EXPECT_EQ(crop.cropDescription()->aspectRatio(), QXAspectRatioFreeform);

    choose(*bar, 2);
    // Called by hand because the menu is never opened here.
    bar->validateMenuSelection();
    for (const auto& item : bar->cropRatioMenu().items())
        if (!item->isSeparatorItem()) {
            // Comparing the two conditions catches both faults at once: a missing mark on tag 2
            // and a mark on some other item.
            EXPECT_EQ(item->state() == QXSuperMenuItem::OnState, item->tag() == 2) << item->title().toStdString();
        }
    // The menu writes the ratio with spaces around the colon; the title made for the button has
    // none, "1:1 (Square)".
    EXPECT_EQ(bar->cropRatioMenu().itemWithTag(1)->title(), QStringLiteral("1 : 1 (Square)"));
    QXNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(CropToolsTest, CustomRatiosAreRememberedNewestFirstAndSurviveTheBar)
{
    // The test needs to start without remembered ratios: the first list it checks must be empty.
    const auto document = openSettled();
    ASSERT_TRUE(document);
    QXCropModeViewController* bar = enterCrop(document);
    ASSERT_TRUE(bar);
    auto& crop = settings(document);

    // A built-in proportion is applied, not remembered; the lock is released.
    choose(*bar, 3);
    // Tag 3 has just pushed the lock, so the released lock below is a real change. The typed 3 and
    // 2 match a built-in proportion, hence the list stays empty.
    ASSERT_TRUE(enterCustom(*bar, QStringLiteral("3"), QStringLiteral("2")));
    EXPECT_TRUE(bar->customRatios().isEmpty());
    EXPECT_EQ(crop.cropDescription()->aspectRatio(), QSizeF(3, 2));
    EXPECT_FALSE(bar->lockButton()->pushed());

    // A value out of range is corrected in its field and OK must be pressed again; Cancel
    // never calls back.
    EXPECT_FALSE(enterCustom(*bar, QStringLiteral("0"), QStringLiteral("2")));
    // 0 lies below the smallest ratio value, 0.001. The window stays open with the corrected text,
    // which is why it can still be read here.
    EXPECT_EQ(bar->cropRatioWindow()->widthTextField()->text(), QStringLiteral("0.001"));
    bar->cropRatioWindow()->onCancel();
    // The ratio entered before the refusal is still in force: correcting the field applied
    // nothing.
    EXPECT_EQ(crop.cropDescription()->aspectRatio(), QSizeF(3, 2));

    ASSERT_TRUE(enterCustom(*bar, QStringLiteral("7"), QStringLiteral("3")));
    // Ratios are kept as "{width, height}" strings, and the first of them takes tag 23 in the
    // menu.
    EXPECT_EQ(bar->customRatios(), QStringList { QStringLiteral("{7, 3}") });
    ASSERT_TRUE(bar->cropRatioMenu().itemWithTag(23));
    EXPECT_EQ(bar->cropRatioMenu().itemWithTag(23)->title(), QStringLiteral("7:3"));
    EXPECT_TRUE(bar->btnRatio()->text().startsWith(QStringLiteral("7:3")));

    // With 7:3 this makes six ratios for five places. Each must be a proportion that is not built
    // in, or it would be applied without being remembered, as 3:2 was.
    for (const char* height : { "4", "6", "8", "9", "10" })
        ASSERT_TRUE(enterCustom(*bar, QStringLiteral("13"), QString::fromLatin1(height)));
    const QStringList expected { QStringLiteral("{13, 10}"), QStringLiteral("{13, 9}"), QStringLiteral("{13, 8}"),
                                 QStringLiteral("{13, 6}"), QStringLiteral("{13, 4}") };
    EXPECT_EQ(bar->customRatios(), expected) << "the sixth drops the oldest";
    EXPECT_EQ(bar->cropRatioMenu().itemWithTag(23)->title(), QStringLiteral("13:10"));
    // Five places from tag 23 on end at 27, so a sixth item would show up as 28.
    EXPECT_FALSE(bar->cropRatioMenu().itemWithTag(28));

    // A new bar reads the file. The old one is deleted once the mode is left, and the new one may
    // take its address: only a bar still alive could be the same one.
    const QPointer<QXCropModeViewController> old(bar);
    // Cancel gives up the crop but must not take back the remembered ratios.
    bar->cancelButtonClick();
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand));
    QXCropModeViewController* next = enterCrop(document);
    ASSERT_TRUE(next);
    ASSERT_NE(next, old.data());
    EXPECT_EQ(next->customRatios(), expected);

    // A damaged file reads as no custom ratios.
    QFile file(qxcropratios::customRatiosPlistPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The string, the array and the plist are all left unclosed, so the text cannot be parsed as
    // XML.
    file.write("<plist><array><string>{7,");
    // Closing writes out what QFile still buffers; the read below must meet the damaged text, not
    // an empty file.
    file.close();
    EXPECT_TRUE(qxcropratios::readCustomRatios().isEmpty());
}

TEST_F(CropToolsTest, AngleFromSliderPopoverAndFineTune)
{
    const auto document = openSettled();
    ASSERT_TRUE(document);
    QXCropModeViewController* bar = enterCrop(document);
    ASSERT_TRUE(bar);
    auto& crop = settings(document);

    // From 0° a fine-tune of 10 lands on 5°. The description stays marked as adjusting until
    // endUpdatingAngle is called, which clears the mark and leaves the angle alone.
    bar->fineTuneAngle(10);
    EXPECT_NEAR(degrees(crop.cropDescription()->rotation()), 5, 1e-9);
    EXPECT_TRUE(crop.cropDescription()->isAdjustingRotation());
    EXPECT_EQ(bar->angleValueBtn()->text(), QStringLiteral("5.00\u00B0"));
    bar->endUpdatingAngle();
    EXPECT_FALSE(crop.cropDescription()->isAdjustingRotation());
    EXPECT_NEAR(degrees(crop.cropDescription()->rotation()), 5, 1e-9);

    // The angle is held within −45° to 45°, so 60 ends at 45.
    bar->updateAngleWithValue(60);
    EXPECT_NEAR(degrees(crop.cropDescription()->rotation()), 45, 1e-9) << "clamped, not refused";
    EXPECT_EQ(bar->angleValueBtn()->text(), QStringLiteral("45.00\u00B0"));
    // Negative and with a fraction, so a popover that lost the sign or the decimals would open at
    // another value.
    bar->updateAngleWithValue(-12.5);
    bar->btnAnglePressed(bar->angleValueBtn());
    ASSERT_TRUE(bar->angleSliderPopoverController());
    EXPECT_EQ(bar->angleSliderPopoverController()->initialValue, -12.5) << "opens at the angle shown";
    EXPECT_EQ(bar->angleSliderPopoverController()->minValue, -45);
    EXPECT_EQ(bar->angleSliderPopoverController()->maxValue, 45);
    bar->angleSliderPopoverController()->window()->close();
    // The bar may let go of the controller only in a later turn of the event loop, hence the wait
    // instead of a direct check.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !bar->angleSliderPopoverController(); }))
        << "closing the popover lets the bar forget it";
}

// Straightening by the user's own controls: the slider dragged to −30° and back, the fine-tune
// field at a tenth of a degree a point, a typed angle in the angle box's popover. The frame a turn
// shrank comes back with the turn.
TEST_F(CropToolsTest, StraightenedByMouseAndTypedTheFrameFollowsTheAngleBack)
{
    const auto document = openSettled();
    ASSERT_TRUE(document);
    QXCropModeViewController* bar = enterCrop(document);
    ASSERT_TRUE(bar);
    auto& crop = settings(document);
    // A copy of the frame before any turn, the measure for both the shrinking and the return.
    const QRectF whole = crop.cropDescription()->cropRect();

    QXSSliderView* slider = bar->angleSlider();
    const int y = int(slider->trackRect().center().y());
    // Mouse positions are whole pixels, so the value under them can be slightly off the one asked
    // for. That is why −30° is checked to within 1°.
    const QPoint zero(int(std::lround(slider->positionForValue(0))), y);
    const QPoint turned(int(std::lround(slider->positionForValue(-30))), y);
    QTest::mousePress(slider, Qt::LeftButton, {}, zero);
    QTest::mouseMove(slider, turned);
    EXPECT_NEAR(degrees(crop.cropDescription()->rotation()), -30, 1);
    // The angle is there as soon as the mouse has moved, but the frame is fitted to it later. For
    // a frame 600 wide, the limit is 480.
    EXPECT_TRUE(testsupport::waitUntil([&] { return crop.cropDescription()->cropRect().width() < whole.width() * 0.8; }))
        << "the turned frame fits the image";
    // Stops about half way, near −15°, and lets events run, so the frame is also fitted to an
    // angle in between before it returns to 0°.
    QTest::mouseMove(slider, (zero + turned) / 2);
    testsupport::spinEventLoop(20);
    QTest::mouseMove(slider, zero);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, zero);
    testsupport::spinEventLoop(20);
    // The drag ends on the very pixel where it began, so the tolerance can be far tighter than for
    // −30°.
    EXPECT_NEAR(degrees(crop.cropDescription()->rotation()), 0, 1e-6);
    ASSERT_TRUE(testsupport::waitUntil([&] { return crop.cropDescription()->cropRect() == whole; }))
        << "turned back, the frame is whole again";

    // The fine-tune field: 30 points of drag, 3 degrees; Shift drags ten times as far.
    QXFineTuneTextField* field = bar->angleFineTuneTextField();
    // Each drag below starts here again. What counts is the distance moved, and each one goes on
    // from the angle the last one left.
    const QPoint start = field->rect().center();
    QTest::mousePress(field, Qt::LeftButton, {}, start);
    QTest::mouseMove(field, start + QPoint(30, 0));
    QTest::mouseRelease(field, Qt::LeftButton, {}, start + QPoint(30, 0));
    // 30 points at 0.1° each, starting from 0°.
    EXPECT_NEAR(degrees(crop.cropDescription()->rotation()), 3, 1e-6);
    QTest::mousePress(field, Qt::LeftButton, {}, start);
    QTest::mouseMove(field, start + QPoint(-1, 0));
    QTest::mouseRelease(field, Qt::LeftButton, {}, start + QPoint(-1, 0));
    // 3° from the drag before, less one point of 0.1°.
    EXPECT_NEAR(degrees(crop.cropDescription()->rotation()), 2.9, 1e-6) << "a tenth of a degree is one point";
    // The first point is moved without Shift and takes 2.9° to 2.8°. The step from −1 to −4 is 3
    // points at 1° each, which gives −0.2°. So the factor applies to the single step, not to the
    // whole drag.
    QTest::mousePress(field, Qt::LeftButton, {}, start);
    QTest::mouseMove(field, start + QPoint(-1, 0), 0);
    // QTest::mouseMove takes no modifiers, so the move is built by hand. A move is caused by no
    // button, hence NoButton, while LeftButton is reported as held down.
    QMouseEvent shifted(QEvent::MouseMove, QPointF(start + QPoint(-4, 0)), QPointF(field->mapToGlobal(start + QPoint(-4, 0))),
        Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(field, &shifted);
    // Released at the point of the last move, so the release adds no distance although Shift is no
    // longer set.
    QTest::mouseRelease(field, Qt::LeftButton, {}, start + QPoint(-4, 0));
    EXPECT_NEAR(degrees(crop.cropDescription()->rotation()), -0.2, 1e-6) << "then a degree a point with Shift";
    EXPECT_FALSE(crop.cropDescription()->isAdjustingRotation());

    // The angle box: its popover takes a typed angle.
    QTest::mouseClick(bar->angleValueBtn(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar->angleSliderPopoverController() != nullptr; }));
    QXSSliderView* typedInto = bar->angleSliderPopoverController()->sliderView();
    // The keys go to the slider itself, which opens a typing field for them. Return must then go
    // to that field, as it now holds the text.
    QTest::keyClicks(typedInto, QStringLiteral("2.5"));
    ASSERT_TRUE(typedInto->isTyping());
    EXPECT_EQ(typedInto->typingField()->text(), QStringLiteral("2.5"));
    QTest::keyClick(typedInto->typingField(), Qt::Key_Return);
    EXPECT_NEAR(degrees(crop.cropDescription()->rotation()), 2.5, 1e-6);
    EXPECT_EQ(bar->angleValueBtn()->text(), QStringLiteral("2.50\u00B0"));
    EXPECT_FALSE(crop.cropDescription()->isAdjustingRotation());
    bar->angleSliderPopoverController()->window()->close();
}

TEST_F(CropToolsTest, ApplyWithoutChangesIsCancel)
{
    const auto document = openSettled();
    ASSERT_TRUE(document);
    const auto history = document->historyManager();
    // Taken before crop mode is entered, so a history step made on entering would be noticed as
    // well.
    const quint64 level = history->currentLevelOfHistory();
    QXCropModeViewController* bar = enterCrop(document);
    ASSERT_TRUE(bar);
    // Drops what was collected while opening and entering, so the list compared at the end holds
    // only what the click brought.
    labels.clear();
    QTest::mouseClick(bar->applyButton(), Qt::LeftButton);
    // Checked straight after the click, before the mode has changed: the button cannot be pressed
    // a second time while the bar is leaving.
    EXPECT_FALSE(bar->applyButton()->isEnabled());
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand)) << "the hold is released: the mode change ends";
    EXPECT_EQ(history->currentLevelOfHistory(), level) << "no \"Crop: Apply\"";
    EXPECT_EQ(labels, QStringList { QStringLiteral("Cancel") });
}

TEST_F(CropToolsTest, AnEditEndingAtTheStartAndACropTheProcessorHasBothEndTheModeChange)
{
    const auto document = openSettled();
    ASSERT_TRUE(document);
    const auto history = document->historyManager();
    const quint64 level = history->currentLevelOfHistory();
    QXCropModeViewController* bar = enterCrop(document);
    ASSERT_TRUE(bar);
    auto& crop = settings(document);
    const QRectF start = crop.cropDescription()->cropRect();
    // Setting the text alone does not change the crop; widthChanged carries it to the description.
    bar->widthTextField()->setText(QStringLiteral("300"));
    bar->widthChanged();
    EXPECT_EQ(crop.cropDescription()->cropRect().width(), 300);
    // Back to the starting width, so Apply finds no difference although the crop was edited in
    // between, and the history level stays as it was.
    bar->widthTextField()->setText(QString::number(start.width()));
    bar->widthChanged();
    bar->applyButtonClick();
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand));
    EXPECT_EQ(history->currentLevelOfHistory(), level);

    // The processor holds the edited crop already: it announces nothing, and the bar lets go.
    bar = enterCrop(document);
    ASSERT_TRUE(bar);
    // A copy: changing it leaves the held description alone until it is set below.
    QXTCropDescription edited = *crop.cropDescription();
    edited.setCropRect({ 0, 0, 300, 200 });
    document->imageProcessor()->setCropDescription(edited);
    // Lets whatever the processor's change sets off run its course before the settings receive the
    // same crop.
    testsupport::spinEventLoop(50);
    crop.setCropDescription(edited);
    // The snapshot from entering still differs from the edited crop. Without this, Apply could end
    // as a plain cancel and the test would pass without reaching the case it is for.
    ASSERT_TRUE(crop.cropDescriptionHasChanges());
    bar->applyButtonClick();
    EXPECT_TRUE(waitForMode(*document->appState(), QXModeHand));
}

TEST_F(CropToolsTest, CancelRestoresTheSnapshotButKeepsTurns)
{
    const auto document = openSettled();
    ASSERT_TRUE(document);
    QXCropModeViewController* bar = enterCrop(document);
    ASSERT_TRUE(bar);
    auto& crop = settings(document);
    // Copied by value, because the held description is changed below and must be compared with its
    // earlier state.
    const QXTCropDescription snapshot = *crop.initialCropDescription();
    EXPECT_EQ(*crop.cropDescription(), snapshot);
    const quint64 orientation = document->imageProcessor()->orientation();

    // The angle and the ratio are part of the description and go back on Cancel; the quarter turn
    // is kept by the processor as its orientation and stays.
    bar->updateAngleWithValue(10);
    choose(*bar, 3);
    bar->rotateButtonClicked();
    testsupport::spinEventLoop(100);
    // Makes sure the turn has taken place; otherwise the same check after Cancel would say nothing
    // about keeping it.
    EXPECT_NE(document->imageProcessor()->orientation(), orientation);
    bar->cancelButtonClick();
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand));
    EXPECT_EQ(*crop.cropDescription(), snapshot);
    EXPECT_NE(document->imageProcessor()->orientation(), orientation) << "the quarter turn stays";
    EXPECT_TRUE(labels.contains(QStringLiteral("Cancel")));
}

TEST_F(CropToolsTest, ResetGivesTheWholeCanvasKeepsTheGuidesAndReleasesTheLock)
{
    const auto document = openSettled();
    ASSERT_TRUE(document);
    QXCropModeViewController* bar = enterCrop(document);
    ASSERT_TRUE(bar);
    auto& crop = settings(document);
    // The two guide buttons exclude each other. The golden one gives guides type 1, which must
    // still be there after the reset.
    bar->toggleGuides(bar->goldenRationButton());
    EXPECT_TRUE(bar->goldenRationButton()->pushed());
    EXPECT_FALSE(bar->ruleOfThirdsButton()->pushed());
    // Three things for the reset to undo: the ratio with its lock, the angle and the height.
    choose(*bar, 3);
    bar->updateAngleWithValue(8);
    bar->heightTextField()->setText(QStringLiteral("250"));
    bar->heightChanged();
    EXPECT_EQ(crop.cropDescription()->cropRect().height(), 250);

    // The command layer's Reset in mode 7 reaches the bar as a notification.
    QXNotificationCenter::defaultCenter().post(QXDocumentCommands::kQXCropResetNotification, document->appState().get());
    const QXTCropDescription& reset = *crop.cropDescription();
    EXPECT_EQ(reset.cropRect(), QRectF(0, 0, 600, 400));
    EXPECT_EQ(reset.rotation(), 0);
    EXPECT_EQ(reset.aspectRatio(), QXAspectRatioFreeform);
    EXPECT_EQ(reset.guidesType(), 1u);
    EXPECT_FALSE(bar->lockButton()->pushed());
    // The reset has to reach the bar's fields as well as the description behind them.
    EXPECT_EQ(bar->widthTextField()->text(), QStringLiteral("600"));
    EXPECT_EQ(bar->angleValueBtn()->text(), QStringLiteral("0.00\u00B0"));

    // Size fields take digits only, an emptied field becomes the minimum, a larger one the image side.
    bar->widthTextField()->setText(QString());
    bar->widthChanged();
    // 50 pixels is the shortest side a crop may have; an empty field gives this and not 0.
    EXPECT_EQ(crop.cropDescription()->cropRect().width(), 50);
    bar->widthTextField()->setText(QStringLiteral("9000"));
    bar->widthChanged();
    EXPECT_EQ(crop.cropDescription()->cropRect().width(), 600);
}

// A drag step that leaves the size and the angle as they were repaints none of the bar's fields:
// the bar lies over the canvas, and each of its repaints is paid on every frame of the drag.
TEST_F(CropToolsTest, AnUnchangedFrameLeavesTheBarsFieldsUnpainted)
{
    const auto document = openSettled();
    ASSERT_TRUE(document);
    QXCropModeViewController* bar = enterCrop(document);
    ASSERT_TRUE(bar);
    // A hidden widget gets no paint events, and the zero counts below would then hold for the
    // wrong reason.
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar->isVisible(); }));
    PaintCounter counter;
    QWidget* const fields[] = { bar->widthTextField(), bar->heightTextField(), bar->angleSlider(),
                                bar->angleValueBtn(), bar->btnRatio() };
    // A filter sees the events of the widget it is installed on, not those of its children. Qt
    // drops the filter by itself when the counter is destroyed.
    for (QWidget* field : fields)
        field->installEventFilter(&counter);
    // Not one of the fields under test: it is asked to repaint in each step, and its paint shows
    // that the pass has taken place.
    QWidget* sentinel = bar->applyButton();
    sentinel->installEventFilter(&counter);
    auto& crop = settings(document);

    const auto step = [&] {
        counter.paints.clear();
        // The same frame announced again, as a drag step that moved nothing the bar shows.
        crop.setCropDescription(QXTCropDescription(crop.cropDescription()->cropDescriptionDictionary()));
        // update() only schedules the paint, which comes while the wait below runs the event loop.
        sentinel->update();
        // Every pending repaint of the window lands in the pass that paints the sentinel.
        return testsupport::waitUntil([&] { return counter.paints.value(sentinel) > 0; });
    };
    // If the sentinel is not painted, the step fails here, since counts of 0 would then prove
    // nothing.
    ASSERT_TRUE(step());
    for (QWidget* field : fields)
        EXPECT_EQ(counter.paints.value(field), 0) << field->objectName().toStdString();

    // A changed angle still shows.
    bar->updateAngleWithValue(3);
    // The step clears the counts after the angle was changed. The slider's repaint is still only
    // scheduled then, so it falls into the pass that is counted.
    ASSERT_TRUE(step());
    EXPECT_EQ(bar->angleValueBtn()->text(), QStringLiteral("3.00\u00B0"));
    EXPECT_GT(counter.paints.value(bar->angleSlider()), 0);
}
