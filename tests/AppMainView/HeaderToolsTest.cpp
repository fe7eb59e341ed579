/*
 * Checks the header tools beside the tabs and the rows of the history popover. The header tests
 * take a document from the shared fixture, give it to a QXHeaderToolsController and compare labels
 * and buttons with the document's app state, which a click on a button has to change. The row
 * tests need no document: they set a QXHistoryPopoverCellController's state directly and read back
 * its text, palette and background. Geometry and pointer checks need shown widgets and a short run
 * of the event loop first.
 */
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "MainViewTestSupport.h"

#include "Classes/Application/MainView/HeaderTools/QXHeaderToolsController.h"
#include "Classes/Application/MainView/HeaderTools/QXHistoryPopoverCellController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXHeaderToolsProtocol.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "tests/common/TestSupport.h"

#include <QCursor>
#include <QVBoxLayout>

namespace {

using HeaderToolsTest = mainviewtest::MainViewTest;

TEST_F(HeaderToolsTest, ShowsTheSizeAndDepthOnceLoadedAndTheInfoToggleSavesItsChoice)
{
    const auto document = openImage(320, 200);
    ASSERT_TRUE(document);
    const auto made = QXInjectorService::shared().makeInstanceByProtocol<QXHeaderToolsProtocol>(document);
    // The pointer is borrowed: `made` owns the tools and has to outlive every use of it.
    auto* tools = dynamic_cast<QXHeaderToolsController*>(made.get());
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->sizeLabel()->text(), QStringLiteral("320 x 200 px"));
    EXPECT_EQ(tools->bitsLabel()->text(), QStringLiteral("8-bit"));
    const auto state = document->appState();
    // The starting value is read, not assumed, so the test holds whichever choice is in force; the
    // second click puts it back.
    const bool info = state->isImageInfoAvailable();
    EXPECT_EQ(tools->infoButton()->pushed(), info);
    tools->infoButton()->click();
    EXPECT_EQ(state->isImageInfoAvailable(), !info);
    EXPECT_EQ(tools->infoButton()->pushed(), !info);
    tools->infoButton()->click();
    EXPECT_EQ(state->isImageInfoAvailable(), info);
    const bool histogram = state->histogramVisible();
    tools->histogramButton()->click();
    EXPECT_EQ(state->histogramVisible(), !histogram);
    EXPECT_EQ(tools->histogramButton()->pushed(), !histogram);
}

TEST_F(HeaderToolsTest, InTheRightPanelsWidthTheTabsAndTheSizeReadWhole)
{
    // Five digits a side: a picture of 3000 pixels and more.
    const auto document = openImage(3000, 2000);
    ASSERT_TRUE(document);
    const auto made = QXInjectorService::shared().makeInstanceByProtocol<QXHeaderToolsProtocol>(document);
    auto* tools = dynamic_cast<QXHeaderToolsController*>(made.get());
    ASSERT_TRUE(tools);
    tools->resize(300, 56);
    tools->show();
    // The layout settles the widths while events run; before that the geometry checked below means
    // nothing.
    testsupport::spinEventLoop(20);
    for (QXButton* tab : { tools->histogramButton(), tools->layersButton(), tools->infoButton() })
        EXPECT_GE(tab->width(), tab->sizeHint().width()) << tab->text().toStdString();
    for (QLabel* label : { tools->sizeLabel(), tools->bitsLabel() }) {
        // The text is measured in the label's own font, so a label narrower than this would cut it
        // off.
        EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(label->text()))
            << label->text().toStdString();
        // In Qt right() is x + width - 1, so a label flush with the edge of these 300 pixels reads
        // 299.
        EXPECT_LE(label->geometry().right(), tools->width());
    }
    EXPECT_GE(tools->sizeLabel()->x(), tools->infoButton()->geometry().right())
        << "beside the tabs, not over them";
    tools->grab().save(mainviewtest::screenshotPath(QStringLiteral("header-tools-300.png")));

    // A quarter turn makes it a portrait: the size follows.
    document->imageProcessor()->rotateFlip(1);
    EXPECT_TRUE(testsupport::waitUntil([&] { return tools->sizeLabel()->text() == QStringLiteral("2000 x 3000 px"); }))
        << tools->sizeLabel()->text().toStdString();
}

TEST_F(HeaderToolsTest, BeforeTheLoadTheLabelsKeepTheirText)
{
    const auto document = openStartScreen();
    QXHeaderToolsController tools;
    // A marker text: a refresh from the unloaded document would overwrite it.
    tools.sizeLabel()->setText(QStringLiteral("earlier"));
    tools.setMainModel(document);
    EXPECT_EQ(tools.sizeLabel()->text(), QStringLiteral("earlier"));
}

struct RecordingDelegate : QXHistoryPopoverCellDelegate {
    void didSelectCellWithLevel(quint64 level) override { levels.push_back(level); }
    std::vector<quint64> levels;
};

QColor textColour(const QXHistoryPopoverCellController& row)
{
    // Reads the palette only, so a colour set in some other way, such as a style sheet, would not
    // show up here.
    return row.lblName()->palette().color(QPalette::WindowText);
}

TEST(HistoryRowTest, TextsColoursAndTheCheckMarkFollowTheRowsState)
{
    QXHistoryPopoverCellController row;
    row.setName(QString());
    EXPECT_EQ(row.lblName()->text(), QStringLiteral(" "));
    row.setName(QStringLiteral("Crop"));
    row.setValue(QStringLiteral("3:2"));
    EXPECT_EQ(row.lblName()->text(), QStringLiteral("Crop"));
    EXPECT_EQ(row.lblValue()->text(), QStringLiteral("3:2"));
    // The row itself is not shown, so isVisible() would be false in either state; isVisibleTo()
    // asks whether the mark would show with its row.
    EXPECT_FALSE(row.selectedCheck()->isVisibleTo(&row));
    row.setSelected(true);
    EXPECT_TRUE(row.selectedCheck()->isVisibleTo(&row));
    EXPECT_EQ(textColour(row), QColor(Qt::white));
    row.setSelected(false);
    row.setDimmed(true);
    EXPECT_EQ(textColour(row), QXHistoryPopoverCellController::kDimmedTextColor);
    // The row is still dimmed at this point: the highlight's white has to win over the dimmed
    // colour.
    row.setHighlighted(true);
    EXPECT_EQ(textColour(row), QColor(Qt::white));
    EXPECT_EQ(row.backgroundColor(), QXHistoryPopoverCellController::kHighlightColor);
    row.setHighlighted(false);
    EXPECT_EQ(row.backgroundColor().alpha(), 0);

    RecordingDelegate delegate;
    row.setDelegate(&delegate);
    row.setLevel(4);
    row.clickDetected();
    EXPECT_EQ(delegate.levels, std::vector<quint64> { 4 });
}

TEST(HistoryRowTest, ThePointerMovingToTheNextRowTakesTheHighlightWithIt)
{
    QWidget popover;
    auto* column = new QVBoxLayout(&popover);
    auto* first = new QXHistoryPopoverCellController(&popover);
    auto* second = new QXHistoryPopoverCellController(&popover);
    // Without a parent this row is a window of its own, and nothing else deletes it; the other two
    // belong to `popover`.
    auto* other = new QXHistoryPopoverCellController; // another window's row
    column->addWidget(first);
    column->addWidget(second);
    popover.show();
    other->show();
    testsupport::spinEventLoop(20);
    // Serves as the control: the rows of `popover` may clear each other's highlight but not this
    // one.
    other->setHighlighted(true);
    QCursor::setPos(first->mapToGlobal(first->rect().center()));
    first->refreshSelection();
    EXPECT_TRUE(first->isHighlighted());
    QCursor::setPos(second->mapToGlobal(second->rect().center()));
    second->refreshSelection();
    EXPECT_TRUE(second->isHighlighted());
    // Only `second` was refreshed, so it is the refresh of one row that takes the highlight off
    // its sibling.
    EXPECT_FALSE(first->isHighlighted());
    EXPECT_TRUE(other->isHighlighted());
    delete other;
}

} // namespace
