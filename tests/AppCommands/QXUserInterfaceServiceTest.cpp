/*
 * Checks the command layer from its constant tables up to its window: key presses become a
 * character and modifier mask, these become a command mark, and rules then say whether that
 * command is hidden, enabled or forces a change of mode. The tests share one service object and
 * the standard user defaults, so what one test loads is still there for the next. Tests that load
 * rules of their own or redirect the documents folder therefore run on a fixture that puts things
 * back. The German key equivalents at the end stand apart and use none of that state.
 */
#include <gtest/gtest.h>

#include "Classes/Commands/QXUIConfiguratorWindowController.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Commands/QXUserInterfaceService.h"
#include "Frameworks/QXServices/UI/Keys/QXLocalizedKeyEquivalent.h"
#include "Frameworks/QXServices/UI/Keys/QXUnicodeService.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

constexpr quint64 kShift = QXUIConst::kShift;
constexpr quint64 kCmd = QXUIConst::kCommand;
constexpr quint64 kCmdShift = QXUIConst::kCommandShift;
// The mask that Qt::AltModifier turns into, as the Key_B row of the Qt key cases shows. The
// lookups below add it to bound keys to prove that an extra modifier breaks the match.
constexpr quint64 kAlt = 0x80000;

// The instance outlives the single test, so rules loaded through it stay in force until something
// reloads them.
QXUserInterfaceService& service()
{
    return QXUserInterfaceService::sharedInstance();
}

// Rules from a small file of the test's own; the shipped file again afterwards.
class RulesFixture : public ::testing::Test {
protected:
    // A failed ASSERT in here leaves this helper but not the calling test, which would then go on
    // with whatever rules were loaded before.
    void useRules(const QVariantMap& rules)
    {
        const QString path = m_dir.filePath("rules.plist");
        ASSERT_TRUE(QXPropertyList::writeFile(path, rules));
        service().reloadRulesFromPath(path);
    }
    // Runs after a failed test too, so rules, folder and switch do not leak into the tests that
    // follow.
    void TearDown() override
    {
        // An empty path selects the shipped rules, and ShippedRulesRead relies on the same
        // meaning.
        service().reloadRulesFromPath({});
        QXUserInterfaceService::setDocumentsFolderForTesting({});
        // The defaults outlive the test. Were the switch left on, the configurator test, which
        // expects its import to be refused, would start from the wrong state.
        QXUserDefaults::standard().remove(QXUserInterfaceService::kDeveloperRulesToolsKey);
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST(QXUIConstTest, TablesHoldTheWholeVocabulary)
{
    // The numbers have gaps, so the tests pin holes such as 203 and 244 as well as the size. The
    // entry for -1 is the name of the "not found" mark that failed lookups return.
    const auto ids = QXUIConst::uiIdDict();
    EXPECT_EQ(ids.size(), 144);
    EXPECT_EQ(ids.value(-1), "QXUIIdNotFound");
    EXPECT_EQ(ids.value(221), "QXUIIdChangeBrushSoftnes");
    EXPECT_FALSE(ids.contains(203));
    EXPECT_FALSE(ids.contains(244));

    const auto keys = QXUIConst::hotKeyDict();
    // The dictionary is nested, so its own size counts outer entries and not bindings. With 32
    // bindings in 27 entries, some entries hold more than one, as 'z' does with Command for 134
    // and Command-Shift for 135.
    qsizetype bindings = 0;
    for (const auto& inner : keys)
        bindings += inner.size();
    EXPECT_EQ(keys.size(), 27);
    EXPECT_EQ(bindings, 32);

    const auto modes = QXUIConst::modeDict();
    EXPECT_EQ(modes.size(), 23);
    EXPECT_EQ(modes.value(1001), "QXModeVingette");
    EXPECT_FALSE(modes.contains(8));
    EXPECT_FALSE(modes.contains(1004));
}

TEST(QXUserInterfaceServiceTest, KeysResolveToMarksOnExactMasks)
{
    struct Case {
        quint16 character;
        quint64 mask;
        qint64 mark;
    };
    // A mask has to match as a whole. 'b' alone gives 106 and Command-B gives 114, but
    // Command-Alt-B gives -1 and does not fall back to either. Shift with '[' and Shift with '{'
    // both give 178, so it does not matter whether the character arrives already shifted, while
    // '{' without Shift matches nothing.
    const Case cases[] = {
        { 'z', kCmd, 134 }, { 'z', kCmdShift, 135 }, { 'z', kShift, -1 }, { 'z', kCmd | kAlt, -1 },
        { 'b', 0, 106 }, { 'b', kCmd, 114 }, { 'b', kCmd | kAlt, -1 },
        { '[', kShift, 178 }, { '{', kShift, 178 }, { '{', 0, -1 }, { '}', kShift, 177 },
        { 3, 0, 192 }, { 13, 0, 192 }, { 27, 0, 193 }, { 127, 0, 194 }, { 127, kCmd, 167 }, { 'q', 0, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(service().markForUnicodeValues(QXMakeUnicodeValues(c.character, c.mask)), c.mark)
            << char(c.character) << " " << std::hex << c.mask;
}

// Qt's Control becomes the Command mask and Qt's Meta becomes 0x40000. Letters stay lower case
// under Shift, which is left to the mask, so Control-Shift-Z arrives as 'z' with Command-Shift and
// meets the table's entry for 135.
TEST(QXUserInterfaceServiceTest, QtKeysReduceToTheTableCharacters)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        quint16 character;
        quint64 mask;
    };
    // Enter and Return stay apart as 3 and 13, while Backspace and Delete both become 127. The
    // arrows carry 0x800000 because of the key itself: Down has it with Shift alone and no keypad
    // modifier, and Left has nothing beyond it although the keypad modifier is set.
    const Case cases[] = {
        { Qt::Key_Z, Qt::ControlModifier, 'z', kCmd },
        { Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 'z', kCmdShift },
        { Qt::Key_BraceLeft, Qt::ShiftModifier, '{', kShift },
        { Qt::Key_BracketLeft, Qt::NoModifier, '[', 0 },
        { Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, '+', kCmd },   // keypad flag stripped
        { Qt::Key_Enter, Qt::KeypadModifier, 3, 0 },
        { Qt::Key_Return, Qt::NoModifier, 13, 0 },
        { Qt::Key_Escape, Qt::NoModifier, 27, 0 },
        { Qt::Key_Backspace, Qt::NoModifier, 127, 0 },
        { Qt::Key_Delete, Qt::ControlModifier, 127, kCmd },
        { Qt::Key_Left, Qt::KeypadModifier, 28, 0x800000 },
        { Qt::Key_Down, Qt::ShiftModifier, 31, 0x800000 | kShift },
        { Qt::Key_B, Qt::AltModifier | Qt::ControlModifier, 'b', kCmd | kAlt },
        { Qt::Key_I, Qt::MetaModifier, 'i', 0x40000 },
    };
    for (const Case& c : cases) {
        // The event is built without text, so the character has to come from the key code and the
        // modifiers.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        const QXUnicodeValues values = QXUnicodeService::unicodeValuesForEvent(&event);
        EXPECT_EQ(values.character, c.character) << c.key;
        EXPECT_EQ(values.modifierFlags, c.mask) << c.key;
    }
    // Keys without a character reach no binding.
    EXPECT_EQ(service().markForUnicodeValues(QXUnicodeService::unicodeValuesForKey(Qt::Key_Shift, Qt::NoModifier)), -1);
}

// Lookups that fail answer with -1 or an empty string, so callers can pass on an unknown name, an
// empty one or a null element without checking first.
TEST(QXUserInterfaceServiceTest, IdentifiersMarksAndLabels)
{
    EXPECT_EQ(service().markForIdentifier("QXUIIdUndo"), 134);
    EXPECT_EQ(service().markForIdentifier("QXUIIdNoSuchThing"), -1);
    EXPECT_EQ(service().markForIdentifier(QString()), -1);
    EXPECT_EQ(service().identifierForMark(243), "QXUIIdChangeFilterTab");
    EXPECT_TRUE(service().identifierForMark(203).isEmpty());
    // Labels drop the "QXUIId" prefix and put spaces between words. A run of capitals stays
    // together, as in "Create HDR", and digits start no new word, as in "Zoom25". Mode names lose
    // their prefix too but get no spaces, hence "SunLightRays".
    EXPECT_EQ(service().uiidPresent(243), "Change Filter Tab");
    EXPECT_EQ(service().uiidPresent(116), "Zoom In");
    EXPECT_EQ(service().uiidPresent(108), "Create HDR");
    EXPECT_EQ(service().uiidPresent(121), "Zoom25");
    EXPECT_EQ(service().modePresent(1009), "SunLightRays");
    EXPECT_TRUE(service().modePresent(8).isEmpty());

    QPushButton button;
    // A widget is tied to its command by this dynamic property alone; the button has no other link
    // to the service.
    button.setProperty("qxIdentifier", "QXUIIdRedo");
    EXPECT_EQ(QXUserInterfaceService::markForUserInterfaceElement(&button), 135);
    EXPECT_EQ(QXUserInterfaceService::markForUserInterfaceElement(nullptr), -1);
}

TEST_F(RulesFixture, RulesDecideHiddenEnabledAndChangeMode)
{
    // Rules nest three deep: command identifier, mode name, then the numbered flags. The undo rule
    // sets "2.disable" to false on purpose, to show that being hidden still turns the command off.
    useRules({
        { "QXUIIdUndo", QVariantMap { { "QXModeBrush", QVariantMap { { "1.hidden", true }, { "2.disable", false } } } } },
        { "QXUIIdRedo", QVariantMap { { "QXModeDodgeBurn", QVariantMap { { "3.changeMode", true } } } } },
        // Numbers count as booleans too.
        { "QXUIIdZoomIn", QVariantMap { { "QXModeCrop", QVariantMap { { "2.disable", 1 } } } } },
    });
    struct Case {
        qint64 mark;
        quint64 mode;
        bool hidden, enabled, changeMode;
    };
    // Modes come in as numbers but the rules name them, so a number without a name, such as 8 or
    // 1004, finds no rule and gets the defaults: visible, enabled, no mode change. A mark of -1 is
    // different, because there is no command to apply defaults to, and so even enabled is false.
    const Case cases[] = {
        { 134, 1, true, false, false },  // hidden implies disabled
        { 134, 2, false, true, false },  // no rule for the mode
        { 135, 1003, false, true, true }, // change-mode only
        { 116, 7, false, false, false },
        { 150, 2, false, true, false },  // no rule at all
        { -1, 2, false, false, false },  // no command: all NO
        { 134, 8, false, true, false },  // unnamed modes never match a rule
        { 134, 1004, false, true, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(service().hidden(c.mark, c.mode), c.hidden) << c.mark << " " << c.mode;
        EXPECT_EQ(service().enabled(c.mark, c.mode), c.enabled) << c.mark << " " << c.mode;
        EXPECT_EQ(service().changedMode(c.mark, c.mode), c.changeMode) << c.mark << " " << c.mode;
    }
    // Callers can tell "no command" from "no rule": the behaviour is missing for -1, whereas a
    // known mark without a rule gets the defaults. Command-Alt-Z has no mark and therefore counts
    // as not enabled.
    EXPECT_FALSE(service().behaviorForMark(-1, 2).has_value());
    EXPECT_FALSE(service().enabledForUnicodeValues(QXMakeUnicodeValues('z', kCmd | kAlt), 2));
}

// A rules file that is absent or cut off in the middle must not lock the user out of commands, so
// both cases end in the defaults, with undo visible and enabled.
TEST_F(RulesFixture, AMissingRulesFileGivesTheDefaults)
{
    service().reloadRulesFromPath(m_dir.filePath("missing.plist"));
    EXPECT_TRUE(service().enabled(134, 1));
    EXPECT_FALSE(service().hidden(134, 1));
    QFile broken(m_dir.filePath("broken.plist"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<plist><dict><key>x");
    // QFile buffers what is written, so the file has to be closed before the service reads it
    // back.
    broken.close();
    service().reloadRulesFromPath(broken.fileName());
    EXPECT_TRUE(service().enabled(134, 1));
}

// Goes once round the developer workflow: export the current rules, import them under the switch,
// then fail an import and check that nothing changed. The documents folder points to the temporary
// directory, so no file of the user is touched.
TEST_F(RulesFixture, ExportThenImportKeepsTheRules)
{
    const QVariantMap rules {
        { "QXUIIdUndo", QVariantMap { { "QXModeCrop", QVariantMap { { "2.disable", true } } } } },
    };
    useRules(rules);
    QXUserInterfaceService::setDocumentsFolderForTesting(m_dir.path());
    service().exportRules();
    EXPECT_TRUE(service().exportImportMessage().endsWith("SUCCESS"));
    const auto exported = QXPropertyList::readFile(m_dir.filePath("v18export.plist"));
    ASSERT_TRUE(exported);
    const QVariantMap wrapper = exported->toMap();
    // The export wraps the rules with two reference lists that run from name to number, the
    // reverse of the dictionaries in QXUIConst.
    EXPECT_EQ(wrapper.value("modeList").toMap().value("QXModeVingette").toLongLong(), 1001);
    EXPECT_EQ(wrapper.value("uiidList").toMap().value("QXUIIdUndo").toLongLong(), 134);
    EXPECT_EQ(wrapper.value("ruleList").toMap(), rules);

    // Importing is a developer tool: refused while the switch is off.
    ASSERT_TRUE(QXPropertyList::writeFile(m_dir.filePath("v18import.plist"), wrapper.value("ruleList")));
    // Replaces the test's rules with the shipped ones, so the checks after the import look at what
    // the import loaded.
    service().reloadRulesFromPath({});
    service().importRules();
    EXPECT_TRUE(service().exportImportMessage().endsWith("ERROR"));
    // The same switch guards the configurator.
    EXPECT_FALSE(service().runConfigure());

    QXUserDefaults::standard().setValue(QXUserInterfaceService::kDeveloperRulesToolsKey, true);
    service().importRules();
    EXPECT_TRUE(service().exportImportMessage().endsWith("SUCCESS"));
    EXPECT_FALSE(service().enabled(134, 7));
    // A successful import also leaves a rules file of this name in the documents folder.
    EXPECT_TRUE(QFile::exists(m_dir.filePath("qxuiW18.plist")));

    // A missing import file leaves the rules as they were.
    QFile::remove(m_dir.filePath("v18import.plist"));
    service().importRules();
    EXPECT_TRUE(service().exportImportMessage().endsWith("ERROR"));
    EXPECT_FALSE(service().enabled(134, 7));
}

TEST(QXUserInterfaceServiceTest, ShippedRulesRead)
{
    auto& rules = service();
    // This test has no fixture, so it loads the shipped file itself and does not depend on what
    // ran before it.
    rules.reloadRulesFromPath({});
    EXPECT_FALSE(rules.rules().isEmpty());
    // Every key of the shipped file is a UI id and every mode key a mode name.
    const auto modes = QXUIConst::modeDict().values();
    for (auto it = rules.rules().cbegin(); it != rules.rules().cend(); ++it) {
        // A misspelt identifier would make its rule silently useless, since the lookup only
        // answers -1. Mode names have the same problem and are checked for the same reason.
        EXPECT_NE(rules.markForIdentifier(it.key()), -1) << it.key().toStdString();
        for (const QString& mode : it.value().toMap().keys())
            EXPECT_TRUE(modes.contains(mode)) << mode.toStdString();
    }
    EXPECT_TRUE(rules.changedMode(106, 1001));   // a tool leaves the vignette first
    EXPECT_FALSE(rules.enabled(116, 7));         // no zoom while cropping
    EXPECT_TRUE(rules.enabled(116, 2));
    EXPECT_FALSE(rules.enabled(159, 3));         // no layer deletion in clone mode
}

// On a German keyboard the bracket keys sit elsewhere, so the replacement depends on the action as
// well as the key: "[" becomes "," for rotating left but "ü" for anything passed without an
// action. Keys not listed, and other languages, come back unchanged.
TEST(QXLocalizedKeyEquivalentTest, GermanKeyboardMovesBracketsAndSemicolon)
{
    using namespace qxkeyequivalent;
    EXPECT_EQ(localizedKeyEquivalent("[", kOnRotateLeftAction, "de"), ",");
    EXPECT_EQ(localizedKeyEquivalent("[", QString(), "de"), "ü");
    EXPECT_EQ(localizedKeyEquivalent("]", kOnRotateRightAction, "de"), ".");
    EXPECT_EQ(localizedKeyEquivalent("]", QString(), "de"), "+");
    EXPECT_EQ(localizedKeyEquivalent(";", QString(), "de"), "ö");
    EXPECT_EQ(localizedKeyEquivalent("k", QString(), "de"), "k");
    EXPECT_EQ(localizedKeyEquivalent("[", kOnRotateLeftAction, "en"), "[");
}

// Drives the window's two handlers directly and reads its label straight after, so the result has
// to be shown before the handler returns.
TEST_F(RulesFixture, ConfiguratorShowsTheLastResult)
{
    QXUserInterfaceService::setDocumentsFolderForTesting(m_dir.path());
    QXUIConfiguratorWindowController window;
    window.resize(420, 120);
    window.onExport();
    EXPECT_TRUE(window.messageLabel()->text().endsWith("SUCCESS"));
    window.onImport();
    EXPECT_TRUE(window.messageLabel()->text().endsWith("ERROR")) << "import is off without the developer switch";
    window.show();
    const QString folder = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../screenshots");
    // Saving an image does not create folders, so the target folder must exist first.
    QDir().mkpath(folder);
    EXPECT_TRUE(window.grab().save(QDir(folder).filePath("commands-configurator.png")));
}
