/*
 * Exercises the small parts around the preview canvas: zoom menu, typed transform sizes,
 * background colours, grid, EXIF strip, zoom label, progress indicator and label fade. Tests on
 * the PreviewTest fixture that need the canvas call openDocument() first and then use its document
 * and controller; the others build the object under test alone or call static functions. State
 * changes go in through the app state or the controller, and the checks read the widgets and the
 * app state afterwards. Delays are stepped with clock.advance, so they are exact, while the
 * label's fade is polled for.
 */
#include "tests/AppCanvas/PreviewTestSupport.h"

#include "Classes/Canvas/Preview/Accessories/QXBackgroundColorSelectionMenu.h"
#include "Classes/Canvas/Preview/Accessories/QXBackgroundColors.h"
#include "Classes/Canvas/Preview/Accessories/QXGridView.h"
#include "Classes/Canvas/Preview/Accessories/QXInfoViewController.h"
#include "Classes/Canvas/Preview/Accessories/QXZoomSelectionController.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Document/QXZevDocument.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/UI/Progress/QXProgressInfoIndicator.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "tests/common/TestSupport.h"

#include "Classes/Canvas/Preview/QXFadingPictureEffect.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>

using namespace previewtest;

// The tick compares whole percentages: 0.996 is 99.6 %, rounds to 100 and ticks that entry, while
// 0.994 rounds to 99, which has no entry, so nothing is ticked. Fit is ticked independently of the
// percentage, so 0.25 with fit on gives two ticks.
TEST_F(PreviewTest, ZoomMenuTicksFitAndTheRoundedPercentage)
{
    const auto model = QXDocument::create<QXZevDocument>();
    const auto menu = QXZoomSelectionController::selectionControllerWithMainModel(model);
    ASSERT_EQ(menu->items().size(), 9u);
    EXPECT_TRUE(menu->items()[1]->isSeparatorItem());
    EXPECT_EQ(menu->items()[0]->title(), QStringLiteral("Fit to Screen"));
    EXPECT_EQ(menu->items()[8]->title(), QStringLiteral("1200%"));
    const auto state = model->appState();
    struct Case {
        double scale;
        bool fit;
        // Tags in menu order, since the list is compared as a whole: Fit is item 0 and so precedes
        // the percentage.
        QList<qint64> ticked;
    } cases[] = {
        { 0.996, false, { QXUIIdZoom100 } },
        { 0.994, false, {} },
        { 0.25, true, { QXUIIdZoomFit, QXUIIdZoom25 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        state->imageScale = c.scale;
        state->fitToScreen = c.fit;
        // Ticks are recomputed from the app state here. One menu serves all the cases, so the
        // empty second case also proves that the tick of the first is taken away again.
        menu->validateItems();
        QList<qint64> ticked;
        for (const auto& item : menu->items())
            if (item->state() == QXSuperMenuItem::OnState)
                ticked.append(item->tag());
        EXPECT_EQ(ticked, c.ticked);
    }
}

TEST_F(PreviewTest, ZoomMenuOffsetIsSetOnceFromTheMenuAndButtonWidths)
{
    const auto model = QXDocument::create<QXZevDocument>();
    const auto menu = QXZoomSelectionController::selectionControllerWithMainModel(model);
    QWidget window;
    window.resize(400, 300);
    QWidget anchor(&window);
    anchor.setGeometry(20, 20, 60, 24);
    window.show();
    // A null offset means not yet set, which is the condition for showFrom to work one out.
    ASSERT_TRUE(menu->settings().popoverOffset().isNull());
    menu->showFrom(&anchor);
    ASSERT_TRUE(menu->contentController());
    // Half the menu's width less half the anchor's 60 points; a menu 200 wide would give 100 − 30
    // = 70.
    const double expected = menu->contentController()->sizeHint().width() / 2.0 - 30;
    EXPECT_EQ(menu->settings().popoverOffset(), QPointF(expected, 0));
    menu->close();
    // With a 200-point anchor a fresh calculation would subtract 100 instead of 30, so an offset
    // worked out again could not pass for the kept one.
    anchor.setFixedWidth(200);
    menu->showFrom(&anchor);
    EXPECT_EQ(menu->settings().popoverOffset(), QPointF(expected, 0)); // kept once set
    menu->close();
}

TEST(PreviewTransform, TypedSizesKeepTheLockedRatio)
{
    // The current size is 90 × 50, whose own ratio is 1.8, so the results show that the ratio
    // passed in, 1.5, is the one that counts. Locked, a width of 300 gives 300 / 1.5 = 200, and a
    // height of 100 gives 150. A width of 0.4 would make the height about 0.27, so the height is
    // held at 1 and the width follows as 1.5. Unlocked, the side not typed keeps its current 50.
    struct Case {
        QVariantMap info;
        bool locked;
        QSizeF expected;
    } cases[] = {
        { { { "width", 300.0 } }, true, { 300, 200 } },
        { { { "width", 0.4 } }, true, { 1.5, 1 } },
        { { { "height", 100.0 } }, true, { 150, 100 } },
        { { { "width", 300.0 } }, false, { 300, 50 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QXPreviewViewController::lockedTransformSize({ 90, 50 }, 1.5, c.locked, c.info), c.expected);
}

TEST_F(PreviewTest, RemovingTheEditedLayerReturnsToHandMode)
{
    openDocument();
    const auto processor = document->imageProcessor();
    const auto state = document->appState();
    state->transitStartWithRelease(QXModeBrush);
    processor->setEditedLayer(lightFilter());
    settle();
    // Brush mode and an edited layer must both be in place before the removal; otherwise hand mode
    // at the end would prove nothing.
    ASSERT_EQ(state->currentMode(), QXModeBrush);
    ASSERT_TRUE(processor->editedLayer());
    processor->setEditedLayer(nullptr);
    settle();
    EXPECT_EQ(state->currentMode(), QXModeHand);
}

TEST_F(PreviewTest, BackgroundColoursAndTheirMenus)
{
    // Index 2 is used further down, so the list needs three colours at least.
    ASSERT_GE(QXBackgroundColors::colorItems().size(), 3);
    QXUserDefaults::standard().setValue(QXBackgroundColors::kQXSavedBackgroundColorIndexKey, 99);
    EXPECT_EQ(QXBackgroundColors::savedSelectedColorIndex(), 0) << "an index beyond the list is the first colour";
    EXPECT_EQ(QXBackgroundColors::savedSelectedColor(), QXBackgroundColors::colorItems().first().color());

    // A colour text needs its three components; with two the item has no colour at all.
    EXPECT_FALSE(QXColorSelectionMenuItem({ { "name", "Odd" }, { "color", "1,2" } }).color());
    EXPECT_EQ(QXColorSelectionMenuItem({ { "name", "Red" }, { "color", "255,0,0" } }).color(), QColor(255, 0, 0));
    EXPECT_EQ(QXBackgroundColorSelectionMenu::menuWithType(2), nullptr);

    struct Recorder : QXColorSelectionMenuDelegate {
        // Starts at −1, which is no valid index, so a delegate that was not called is told apart
        // from a choice of the first colour.
        qint64 index = -1;
        void colorSelectionMenuDidSelectItem(QObject*, const QXColorSelectionMenuItem&, qint64 i) override { index = i; }
    } recorder;
    QPointer<QXColorSelectionMenu> simple = QXBackgroundColorSelectionMenu::menuWithType(0, &recorder);
    ASSERT_TRUE(simple);
    EXPECT_EQ(simple->rowCount(), QXBackgroundColors::colorItems().size() + 1) << "the title row first";
    // The saved index is still 99 here and counts as 0. Row 0 is the title, so colour 0 is ticked
    // on row 1.
    simple->selectItemWithIndex(QXColorSelectionMenu::kSavedIndex);
    EXPECT_TRUE(simple->isRowChecked(1));
    // Takes a row, not a colour index: row 2 is reported to the delegate and saved as index 1.
    simple->selectBackground(2); // the third line: the second colour
    EXPECT_EQ(recorder.index, 1);
    EXPECT_EQ(QXBackgroundColors::savedSelectedColorIndex(), 1);
    EXPECT_TRUE(simple->isRowChecked(2));
    EXPECT_FALSE(simple->isRowChecked(1));
    delete simple.data();

    // A right click outside the picture opens the plain menu with the app state's colour ticked.
    openDocument();
    // Differs from the saved index, now 1, so a tick on row 3 can only come from the app state.
    document->appState()->selectedBackgroundColorIdx = 2;
    controller->imageViewDidReceiveRightClick(*controller->imageView(), nullptr, false);
    auto* menu = dynamic_cast<QXColorSelectionMenu*>(controller->lastBackgroundMenu());
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isRowChecked(3));
    menu->selectBackground(1);
    EXPECT_EQ(document->appState()->selectedBackgroundColorIdx, 0);
    EXPECT_EQ(controller->imageView()->backgroundBrush().color(), *QXBackgroundColors::colorItems().first().color());
    // A chosen row closes the menu; the choice here came without the click that would.
    if (QWidget* shown = menu->shownWidget())
        shown->close();
    // The defaults are shared by the whole process, so the index saved here is cleared and does
    // not carry over into later tests.
    QXUserDefaults::standard().setValue(QXBackgroundColors::kQXSavedBackgroundColorIndexKey, QVariant());
}

TEST(PreviewGrid, LinesEveryFortyPointsThroughTheCentre)
{
    QList<double> xs;
    for (const QLineF& line : QXGridView::verticalLines(QRectF(0, 0, 100, 60)))
        xs.append(line.x1());
    // Lines are counted from the centre, 50, in steps of 40, not from the left edge. The first
    // lies one step outside the rectangle, at −30, while 130 beyond the right edge is left out.
    EXPECT_EQ(xs, (QList<double> { -30, 10, 50, 90 }));
    QList<double> ys;
    for (const QLineF& line : QXGridView::horizontalLines(QRectF(0, 0, 100, 60)))
        ys.append(line.y1());
    // The centre is 30 here; one step back gives −10, and 70 is already past the height of 60.
    EXPECT_EQ(ys, (QList<double> { -10, 30 }));
}

TEST(PreviewExifStrip, FieldsAndThePartlyMissingRule)
{
    EXPECT_EQ(QXInfoViewController::focalLengthText(50), QStringLiteral("50mm"));
    // One decimal at most, rounded, and dropped for whole values such as 50.
    EXPECT_EQ(QXInfoViewController::focalLengthText(18.26), QStringLiteral("18.3mm"));
    EXPECT_EQ(QXInfoViewController::apertureText(2.8), QStringLiteral("f/2.8"));
    EXPECT_EQ(QXInfoViewController::apertureText(8), QStringLiteral("f/8"));
    // The fraction is cut off, not rounded: 100.7 would otherwise read 101.
    EXPECT_EQ(QXInfoViewController::isoText(100.7), QStringLiteral("ISO 100"));
    EXPECT_EQ(QXInfoViewController::isoText(-1), QString());

    QXInfoViewController strip;
    QXExifInfo partial;
    // −1 marks a value the picture does not have.
    partial.setIsoSpeed(-1);
    partial.setFNumber(-1);
    partial.setFocaleLen(35);
    strip.updateWithImageInfo(partial);
    EXPECT_TRUE(strip.isoLabel()->text().isEmpty());
    // One known field is enough to keep the strip's usual layout: the missing ones are blank but
    // their separators stay. The checks ask isHidden because the strip is never shown here, and
    // isVisible would be false for hidden and unhidden labels alike.
    EXPECT_FALSE(strip.isoSeparator()->isHidden());
    EXPECT_EQ(strip.focalLength()->text(), QStringLiteral("35mm"));
    EXPECT_TRUE(strip.apertureLabel()->text().isEmpty());
    EXPECT_FALSE(strip.apertureSeparator()->isHidden());
    EXPECT_TRUE(strip.noEXIFLabel()->isHidden());

    QXExifInfo none;
    none.setIsoSpeed(-1);
    none.setFNumber(-1);
    none.setFocaleLen(-1);
    strip.updateWithImageInfo(none);
    // Only with all three values missing does the notice replace the fields.
    EXPECT_FALSE(strip.noEXIFLabel()->isHidden());
    EXPECT_TRUE(strip.isoSeparator()->isHidden());
    EXPECT_FALSE(strip.infoView()->isHidden());
}

// The zoom label reads "Zoom: 150%" after a zoom, stays 2.0 s and then fades; zoom commands of
// the app state reach the view, a percentage of 0 or less does nothing.
TEST_F(PreviewTest, ZoomLabelAndZoomCommands)
{
    openDocument();
    const auto state = document->appState();
    state->zoomWithPercent(150);
    settle();
    EXPECT_NEAR(controller->imageView()->imageScale(), 1.5, 1e-6);
    EXPECT_EQ(controller->scaleTextField()->text(), QStringLiteral("Zoom: 150%"));
    EXPECT_FALSE(controller->scaleLabelBackground()->isHidden());
    // The hide is a pending call on the fixture's clock, looked up by name, so its delay can be
    // read without waiting.
    EXPECT_NEAR(clock.dueIn(controller, QStringLiteral("hideImageScaleAnimated")), 2.0, 1e-6);
    EXPECT_NEAR(state->imageScale, 1.5, 1e-6) << "the scale reaches the app state";
    clock.advance(2.0);
    // Advancing the clock only starts the fade; the label counts as hidden once that has run,
    // hence the polling.
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller->scaleLabelBackground()->isHidden(); }, 3000))
        << "faded out";

    for (double percent : { 0.0, -50.0 }) {
        state->zoomWithPercent(percent);
        EXPECT_NEAR(controller->imageView()->imageScale(), 1.5, 1e-6);
    }
    state->zoomWithType(3);
    settle();
    EXPECT_TRUE(controller->imageView()->isFit());
    EXPECT_TRUE(state->fitToScreen);
}

// The indicator waits 0.1 s: a short burst of processing never shows it; brush mode never does.
TEST_F(PreviewTest, ProgressIndicatorIsDebounced)
{
    openDocument();
    controller->setProcessing(true);
    clock.advance(0.05);
    controller->setProcessing(false);
    // Goes well past the 0.1 s at which the first request would have shown the indicator, so the
    // second call must have cancelled it.
    clock.advance(0.2);
    EXPECT_FALSE(QXProgressInfoIndicator::shownIndicator());
    controller->setProcessing(true);
    clock.advance(0.1);
    EXPECT_TRUE(QXProgressInfoIndicator::shownIndicator());
    EXPECT_TRUE(controller->isProgressInfoVisible());
    controller->setProcessing(false);
    clock.advance(0.1);
    EXPECT_FALSE(QXProgressInfoIndicator::shownIndicator());

    document->appState()->transitStartWithRelease(QXModeBrush);
    controller->setProcessing(true);
    // Twice the wait that was enough in hand mode.
    clock.advance(0.2);
    EXPECT_FALSE(QXProgressInfoIndicator::shownIndicator());
    controller->setProcessing(false);
}

// The zoom label's fade draws what the painter's opacity effect draws, at every opacity and
// after the label moves, from one picture of the label.
TEST(FadingPictureEffect, FadesAsTheOpacityEffectDoes)
{
    // Builds the same window for both effects, so the two shots can differ only in how the label
    // is faded.
    const auto shotWith = [](bool ownFade, double opacity, const QPoint& at) {
        QWidget window;
        window.resize(160, 90);
        // The label is translucent over a coloured ground, so a wrong blend changes the pixels.
        window.setStyleSheet(QStringLiteral("background: rgb(40, 90, 160);"));
        auto* label = new QWidget(&window);
        label->setAttribute(Qt::WA_StyledBackground);
        label->setStyleSheet(QStringLiteral("background: rgba(20, 20, 20, 200); border-radius: 9px;"));
        auto* text = new QLabel(QStringLiteral("Zoom: 150%"), label);
        text->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        label->setGeometry(10, 10, 110, 40);
        text->setGeometry(8, 8, 96, 24);
        window.show();
        QXFadingPictureEffect* fade = nullptr;
        QGraphicsOpacityEffect* plain = nullptr;
        if (ownFade)
            label->setGraphicsEffect(fade = new QXFadingPictureEffect(label));
        else
            label->setGraphicsEffect(plain = new QGraphicsOpacityEffect(label));
        // A first step at another opacity, so the picture is taken before the one compared.
        const auto set = [&](double o) { fade ? fade->setOpacity(o) : plain->setOpacity(o); };
        set(0.8);
        (void)window.grab();
        // The move comes after the first grab, so a picture kept from the old place has to be
        // drawn at the new one.
        label->move(at);
        set(opacity);
        return window.grab().toImage();
    };
    // Covers both ends of the range, an opacity equal to the first step's 0.8 and a position equal
    // to the starting one; the images must match pixel for pixel.
    for (const double opacity : { 1.0, 0.8, 0.55, 0.2, 0.0 })
        for (const QPoint& at : { QPoint(10, 10), QPoint(37, 31) })
            EXPECT_TRUE(shotWith(true, opacity, at) == shotWith(false, opacity, at)) << opacity << " at " << at.x();
}
