/*
 * Sends key presses to the key event service and checks which are consumed and what they change.
 * The mode, the plugin host, a progress overlay and the focused widget each influence the answer,
 * so the tests set up one of these and repeat a key with and without it. A false result leaves the
 * key to the platform, while true consumes it even if nothing changed. Tests that alter the shared
 * plugin manager or the current window put them back before they end.
 */
#include "CommandsTestSupport.h"

#include "Classes/Commands/QXKeyEventService.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "TestSupport.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest/QTest>

using commandstest::CommandsTest;

namespace {
constexpr quint64 kCmd = QXUIConst::kCommand;
constexpr quint64 kShift = QXUIConst::kShift;
constexpr quint64 kFn = QXUIConst::kFunctionKey;
} // namespace

class KeyEventServiceTest : public CommandsTest {
protected:
    // Takes the character and modifier mask directly, without a Qt event, and returns whether the
    // key was consumed.
    bool press(quint16 character, quint64 mask)
    {
        return QXKeyEventService::executeWithMainModel(document, QXMakeUnicodeValues(character, mask));
    }
};

TEST_F(KeyEventServiceTest, CommandBracketRotatesTheImageInCrop)
{
    enterMode(QXModeCrop);
    // The start value is kept because the expected orientation is derived from it, and because the
    // opposite key has to lead back to exactly this value.
    const quint64 before = processor->orientation();
    EXPECT_TRUE(press('[', kCmd));
    EXPECT_EQ(processor->orientation(), QXRavxProcessor::orientationAfterRotateFlip(0, before)) << "counter-clockwise";
    EXPECT_TRUE(press(']', kCmd));
    EXPECT_EQ(processor->orientation(), before);
}

TEST_F(KeyEventServiceTest, ThePhotoshopHostsHaveInertRotateKeys)
{
    struct Case {
        QStringList arguments;
        bool rotates;
    };
    const Case cases[] = {
        { { "app" }, true },
        { { "app", "-QXPluginMode", "-QXLightroomPluginOwner" }, true },
        { { "app", "-QXPluginMode", "-QXPhotoshopPluginOwner" }, false },
        { { "app", "-QXPluginMode", "-QXElementsPluginOwner" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The manager is shared by the process, so it is replaced before crop is entered and reset
        // once more after the loop. Without that last reset the final host would still apply to
        // later tests.
        QXSPluginModeManager::resetSharedManagerForTesting(c.arguments);
        enterMode(QXModeCrop);
        const quint64 before = processor->orientation();
        EXPECT_TRUE(press('[', kCmd)) << "taken either way, so no menu shortcut turns it";
        // Compares two booleans: the orientation has to change for the plain app and the Lightroom
        // arguments, and stay the same for Photoshop and Elements.
        EXPECT_EQ(processor->orientation() != before, c.rotates);
        // Leaves crop, so that the next case enters it afresh under its own host arguments.
        enterMode(QXModeHand);
    }
    QXSPluginModeManager::resetSharedManagerForTesting({});
}

TEST_F(KeyEventServiceTest, BracketAtTheSmallestBrushIsConsumedWithoutEffect)
{
    enterMode(QXModeBrush);
    auto& brush = state().brushSettings();
    // One step is 6. Up from 5 gives 11, while the same step down would give -1, so the radius
    // stays at 5 although the key is consumed.
    brush.setBrushRadius(5);
    EXPECT_TRUE(press('[', 0));
    EXPECT_EQ(brush.brushRadius(), 5);
    EXPECT_TRUE(press(']', 0));
    EXPECT_EQ(brush.brushRadius(), 11);
    EXPECT_TRUE(press('{', kShift));
    EXPECT_EQ(brush.softness(), 90) << "the brace reaches the softness too";
}

TEST_F(KeyEventServiceTest, CharacterActionsRunWhenNoHandlerTakesTheKey)
{
    // A real QKeyEvent goes in here, so the translation of Qt's key and modifier is covered as
    // well as the lookup.
    const QKeyEvent controlD(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(QXKeyEventService::executeWithMainModel(document, &controlD))
        << "Ctrl+D switches to denoise";
    EXPECT_EQ(state().currentMode(), quint64(QXModeDenoise));
    enterMode(QXModeHand);

    // The key toggles, so the test compares with the state before instead of assuming a start
    // value.
    const bool info = state().isImageInfoAvailable();
    EXPECT_TRUE(press('i', 0));
    EXPECT_NE(state().isImageInfoAvailable(), info);

    watch(QXKeyEventService::QXKeyUpOrDownArrowDidPressNotification, &state());
    watch(QXKeyEventService::QXKeyLeftOrRightArrowDidPressNotification, &state());
    // With Shift held, the up/down notification goes out and carries the character, 31, as its key
    // code.
    EXPECT_TRUE(press(31, kFn | kShift));
    EXPECT_EQ(lastInfo(QXKeyEventService::QXKeyUpOrDownArrowDidPressNotification)
                  .value(QXKeyEventService::QXNotificationUserInfoNSEventKeyCode).toInt(), 31);
    state().setPresetsVisible(true);
    EXPECT_TRUE(press(31, kFn));
    EXPECT_FALSE(lastInfo(QXKeyEventService::QXKeyLeftOrRightArrowDidPressNotification)
                     .value(QXKeyEventService::kQXNotificationUserInfo).toBool());
    EXPECT_FALSE(press('q', 0)) << "an unbound key is left to the platform";
    EXPECT_FALSE(press(0xF704, kFn)) << "characters from 0x8000 up match nothing";
}

TEST_F(KeyEventServiceTest, UndoIsRefusedInOnboardingAndUnderAProgressOverlay)
{
    // Creates something to undo. The level must be above 0, so that a refusal below comes from the
    // mode or the overlay and not from an empty history, and so that `level - 1` stays valid for
    // an unsigned number.
    processor->createLayer();
    testsupport::spinEventLoop(5);
    const quint64 level = history().currentLevelOfHistory();
    ASSERT_GT(level, 0u);

    enterMode(QXModeOnboarding);
    EXPECT_FALSE(press('z', kCmd));
    EXPECT_EQ(history().currentLevelOfHistory(), level);
    enterMode(QXModeHand);

    QWidget window;
    window.resize(200, 100);
    window.show();
    // The overlay belongs to a window, so the app state has to name that window as the current one
    // for the undo key to be refused.
    state().currentWindow = &window;
    QXProgress::beginProgressForWindow(&window, QStringLiteral("Working..."));
    EXPECT_FALSE(QXKeyEventService(document).handlingUnicodeValues(QXMakeUnicodeValues('z', kCmd)));
    EXPECT_EQ(history().currentLevelOfHistory(), level);
    QXProgress::endProgressForWindow(&window, false);
    // The overlay can outlast the call that ends it, and the key would still be refused until it
    // is gone.
    testsupport::waitUntil([&] { return !QXProgress::isProgressActive(&window); });

    EXPECT_TRUE(QXKeyEventService(document).handlingUnicodeValues(QXMakeUnicodeValues('z', kCmd)));
    EXPECT_EQ(history().currentLevelOfHistory(), level - 1);
    // The window is a local that dies with this test, while the document lives on until TearDown.
    state().currentWindow = nullptr;
}

TEST_F(KeyEventServiceTest, ATextFieldWithFocusKeepsItsKeys)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    new QVBoxLayout(&window);
    window.layout()->addWidget(field);
    window.show();
    window.activateWindow();
    // A widget gets keyboard focus only in an active window. The skip comes before `currentWindow`
    // is set, so it leaves nothing to clean up.
    if (!QTest::qWaitForWindowActive(&window))
        GTEST_SKIP() << "the platform gives no active window";
    state().currentWindow = &window;
    field->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return field->hasFocus(); }));
    // The same key is tried twice, with the field focused and without, so only the focus can
    // explain the different results.
    EXPECT_FALSE(press('j', 0));
    field->clearFocus();
    window.setFocus();
    EXPECT_TRUE(press('j', 0));
    state().currentWindow = nullptr;
}

TEST(QXKeyEventServiceStaticTest, HostsAndFullScreenKeys)
{
    // The managers are built locally and passed in, so neither a document nor the shared manager
    // is involved and nothing needs a reset.
    EXPECT_TRUE(QXKeyEventService::cropModeAllowedForHost(QXSPluginModeManager({ "app" })));
    EXPECT_FALSE(QXKeyEventService::cropModeAllowedForHost(
        QXSPluginModeManager({ "app", "-QXPluginMode", "-QXPhotoshopPluginOwner" })));
    EXPECT_FALSE(QXKeyEventService::cropModeAllowedForHost(
        QXSPluginModeManager({ "app", "-QXPluginMode", "-QXElementsPluginOwner" })));
    EXPECT_TRUE(QXKeyEventService::cropModeAllowedForHost(
        QXSPluginModeManager({ "app", "-QXPluginMode", "-QXLightroomPluginOwner" })));

    const QXUnicodeValues allowed[] = { { 'i', 0 }, { '+', kCmd }, { '=', kCmd }, { '-', kCmd }, { '0', kCmd }, { '1', kCmd } };
    for (const auto& values : allowed)
        EXPECT_TRUE(QXKeyEventService::imageFullScreenAllowedUnicodeValues(values)) << char(values.character);
    // The modifier has to match too: 'i' is allowed alone but not with Command.
    EXPECT_FALSE(QXKeyEventService::imageFullScreenAllowedUnicodeValues({ 'i', kCmd }));
    EXPECT_FALSE(QXKeyEventService::imageFullScreenAllowedUnicodeValues({ 'f', 0 }));
}
