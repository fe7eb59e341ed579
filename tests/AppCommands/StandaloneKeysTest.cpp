/*
 * Tests two shortcuts at the level of the key event service: Command-I inverts the mask of the
 * edited layer, and "f" toggles the full-screen preview. Each handler returns true when it took
 * the key and false when the key is left for others. The answer depends on the exact modifiers,
 * the current mode and, for "f", on whether a sheet is attached to the current window.
 */
#include "CommandsTestSupport.h"

#include "Classes/Commands/QXKeyEventService.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "TestSupport.h"

#include <QDialog>
#include <QWidget>

using commandstest::CommandsTest;

namespace {

// The keys this build handles beyond the shared code: Command-I and "f".
class StandaloneKeysTest : public CommandsTest {
protected:
    // Makes a new service for each call, so whatever has to last between two key presses lives in
    // the document or the application state and not in the service.
    QXKeyEventService keys() { return QXKeyEventService(document); }
};

TEST_F(StandaloneKeysTest, CommandIInvertsTheEditedLayersMaskInBrushModeOnly)
{
    enterMode(QXModeBrush);
    const auto layer = processor->createLayer();
    processor->setEditedLayer(layer);
    ASSERT_TRUE(layer->mask());
    // Counted before the key press, because the test looks for one added entry and not for a fixed
    // total.
    const qsizetype before = layer->mask()->historyBrushStack().size();
    EXPECT_TRUE(keys().invertMaskActionForUnicodeValues(QXMakeUnicodeValues('i', QXUIConst::kCommand)));
    EXPECT_EQ(layer->mask()->historyBrushStack().size(), before + 1) << "one inversion in the mask's log";
    // Shift makes this a different key, so the handler must refuse it even in the mode where
    // Command-I works.
    EXPECT_FALSE(keys().invertMaskActionForUnicodeValues(QXMakeUnicodeValues('i', QXUIConst::kCommandShift)));

    enterMode(QXModeHand);
    EXPECT_FALSE(keys().invertMaskActionForUnicodeValues(QXMakeUnicodeValues('i', QXUIConst::kCommand)))
        << "elsewhere the key is left alone";
}

TEST_F(StandaloneKeysTest, FTogglesTheFullScreenPreviewUnlessASheetIsOnTheWindow)
{
    QWidget window;
    window.show();
    // The handler finds the sheet through this window. The pointer is cleared at the end because
    // the window goes away with this scope.
    state().currentWindow = &window;
    enterMode(QXModeBrush);
    const auto f = QXMakeUnicodeValues('f', 0);
    EXPECT_TRUE(keys().imageFullScreenActionForUnicodeValues(f));
    EXPECT_TRUE(state().isImageFullScreen());
    // Entering the preview also moves to hand mode, which may take a few turns of the event loop.
    // The second press thus comes from hand mode and shows that the key works there too.
    EXPECT_TRUE(testsupport::waitUntil([&] { return state().currentMode() == QXModeHand; }));
    EXPECT_TRUE(keys().imageFullScreenActionForUnicodeValues(f));
    EXPECT_FALSE(state().isImageFullScreen());

    QDialog sheet(&window);
    // A visible window-modal child dialog is what counts as a sheet here.
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    EXPECT_FALSE(keys().imageFullScreenActionForUnicodeValues(f)) << "a sheet is attached";
    EXPECT_FALSE(state().isImageFullScreen());
    // With the sheet gone, the refusals that follow are down to the modifier and to crop mode.
    sheet.hide();
    EXPECT_FALSE(keys().imageFullScreenActionForUnicodeValues(QXMakeUnicodeValues('f', QXUIConst::kCommand)));
    enterMode(QXModeCrop);
    EXPECT_FALSE(keys().imageFullScreenActionForUnicodeValues(f)) << "only in hand or brush mode";
    state().currentWindow = nullptr;
}

} // namespace
