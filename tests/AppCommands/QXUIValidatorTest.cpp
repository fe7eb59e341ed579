/*
 * Asks the validator whether commands are enabled, what title they show and which key belongs to
 * them. An answer combines the rules for a mode with live state: the history for undo, the target
 * layer for mask commands, and the current tool's limits for brush steps. The tests therefore
 * change one of these at a time and ask again, and nothing is executed through the reaction.
 */
#include "CommandsTestSupport.h"

#include "Classes/Commands/QXCommandObjects.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Commands/QXUIValidator.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "Frameworks/QXServices/UI/Base/QXUIValidatorProtocol.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "TestSupport.h"

using commandstest::CommandsTest;
using qxcommands::objectForLayer;

TEST_F(CommandsTest, UndoNeedsTheRuleAndTheHistory)
{
    EXPECT_FALSE(validator().enabledMark(QXUIIdUndo)) << "nothing to undo yet";
    EXPECT_EQ(validator().titleMark(QXUIIdUndo), QString("Undo"));

    processor->createLayer();
    // The step is registered when the pass ends, so `canUndo` has to wait for it.
    testsupport::spinEventLoop(5);
    ASSERT_TRUE(history().canUndo());
    EXPECT_TRUE(validator().enabledMark(QXUIIdUndo));
    // The shipped rules disable undo on the loading screen even though the history could.
    EXPECT_FALSE(validator().enabledMarkForMode(QXUIIdUndo, QXModeLoad, {}));
    const QString title = validator().titleMark(QXUIIdUndo).value_or(QString());
    // The title takes the name of the step that would be undone. Redo stays a bare word, since
    // nothing has been undone yet.
    EXPECT_EQ(title, "Undo " + history().undoActionName().value_or("?"));
    EXPECT_TRUE(title.contains("New Adjustment Layer")) << title.toStdString();
    EXPECT_EQ(validator().titleMark(QXUIIdRedo), QString("Redo"));
    // No title is a valid answer, distinct from an empty string.
    EXPECT_FALSE(validator().titleMark(QXUIIdZoomIn).has_value());
}

TEST_F(CommandsTest, MaskCommandsFindTheirTargetAndSkipDodgeAndBurn)
{
    const auto layer = processor->createLayer();
    processor->setActiveLayer(layer);
    EXPECT_FALSE(validator().enabledMark(QXUIIdMaskClear)) << "the active layer has no mask";
    layer->setHasMask(true);
    EXPECT_TRUE(validator().enabledMark(QXUIIdMaskClear)) << "falls back to the active layer";

    const auto edited = processor->createLayer();
    processor->setEditedLayer(edited);
    // The search stops at the edited layer. The active layer does have a mask by now, but it is
    // not tried as a second choice.
    EXPECT_FALSE(validator().enabledMark(QXUIIdMaskClear)) << "the edited layer comes first and has none";
    // The mask is added before the identifier, so the missing mask can no longer be the reason for
    // the refusal.
    edited->setHasMask(true);
    edited->setIdentifier(QXIPLayer::kQXDodgeBurnLayerIdentifier);
    EXPECT_FALSE(validator().enabledMark(QXUIIdMaskCopy)) << "never the dodge-and-burn layer";
    // A layer passed as the object takes precedence over the edited layer, which would be refused
    // here.
    EXPECT_TRUE(validator().enabledMarkWithObject(QXUIIdMaskDelete, objectForLayer(layer)));
    EXPECT_FALSE(validator().enabledMarkWithObject(QXUIIdMaskEnable, QVariant(QStringLiteral("no layer"))));

    // Commands without a row of their own refuse only the dodge-and-burn layer.
    EXPECT_FALSE(validator().enabledMarkWithObject(QXUIIdLayerDelete, objectForLayer(edited)));
    EXPECT_TRUE(validator().enabledMarkWithObject(QXUIIdLayerDelete, objectForLayer(layer)));
    // A value that is no layer passes here, whereas the mask command above refuses one.
    EXPECT_TRUE(validator().enabledMarkWithObject(QXUIIdLayerDelete, QVariant(3)));
    // Paste for no object depends on the clipboard only.
    EXPECT_EQ(validator().enabledMark(QXUIIdMaskPaste), processor->canReadMaskFromPasteboard());
}

TEST_F(CommandsTest, BrushLimitsFollowTheCurrentTool)
{
    enterMode(QXModeErase);
    auto& erase = state().eraseSettings();
    // At the maximum only the step up is refused; the step down must stay available, or the user
    // could not leave the limit.
    erase.setBrushRadius(QXEraseSettings::kQXEraseStepRadiusMax);
    EXPECT_FALSE(validator().enabledMark(QXUIIdBrushSizeInc));
    EXPECT_TRUE(validator().enabledMark(QXUIIdBrushSizeDec));
    EXPECT_TRUE(validator().enabledMark(QXUIIdBrushSoftInc)) << "erase has no softness limit";
    EXPECT_TRUE(validator().enabledMark(QXUIIdBrushSoftDec));
    // The current mode decides, not the mode asked about.
    EXPECT_FALSE(validator().enabledMarkForMode(QXUIIdBrushSizeInc, QXModeHand, {}));
    enterMode(QXModeHand);
    EXPECT_TRUE(validator().enabledMark(QXUIIdBrushSizeInc)) << "no limit outside the brush tools";
}

TEST(QXUIValidatorKeyEquivalentTest, GermanKeyboardHasItsOwnEquivalents)
{
    struct Case {
        qint64 mark;
        const char* language;
        std::optional<QString> key;
    };
    // An empty optional means that the mark has no key in that language. The mask marks have keys
    // under "en" and none under "de", and the step down in brush size is the other way round.
    const Case cases[] = {
        { QXUIIdMaskClear, "en", QString(QChar(8)) }, { QXUIIdMaskInvert, "en", QString("i") },
        { QXUIIdBrushSizeDec, "en", std::nullopt },    { QXUIIdMaskInvert, "de", std::nullopt },
        { QXUIIdMaskClear, "de", std::nullopt },       { QXUIIdBrushSizeDec, "de", QString("ü") },
        { QXUIIdBrushSoftInc, "de", QString("+") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QXUIValidatorKeyEquivalent::keyEquivalentMark(c.mark, QXModeHand, c.language), c.key)
            << c.mark << " " << c.language;
}
