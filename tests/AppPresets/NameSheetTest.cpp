// The name sheet, driven with key clicks on the offscreen platform.

#include "Classes/Presets/QXPresetCreationWindow.h"
#include "Frameworks/QXServices/UI/Controls/QXLocalizedTextField.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

// What the sheet handed to its callback in one call.
struct Answer {
    QString name;
    quint64 option = 0;
};

// The owner window is shown before each test, because a child sheet counts as visible only when
// its parent is. The callback writes into the fixture, so the tests can read the answers even
// after the sheet is gone.
class NameSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner.resize(480, 320);
        owner.show();
    }
    void TearDown() override
    {
        // The pointer is null when the sheet has already deleted itself. Otherwise it is closed
        // here, and the short spin lets pending events run while the owner still exists.
        if (sheet)
            sheet->closeWindow();
        testsupport::spinEventLoop(10);
    }
    // Opens a sheet whose callback records what it got and answers `accept`.
    QXPresetCreationWindow* open(const QString& text, quint64 option, bool accept = true)
    {
        // The callback's return value decides what happens next: true ends the sheet, false keeps
        // it open with the error line.
        sheet = QXPresetCreationWindow::executeForWindow(&owner, QStringLiteral("New preset name:"), text,
                                                         QStringLiteral("Create New Preset"), option,
                                                         [this, accept](const QString& name, quint64 chosen) {
                                                             answers.push_back({ name, chosen });
                                                             return accept;
                                                         });
        return sheet;
    }
    // Nothing compares the picture; it is only written to the screenshot folder.
    void save(const QString& fileName)
    {
        sheet->grab().save(testsupport::screenshotFolder() + QLatin1Char('/') + fileName);
    }

    QWidget owner;
    // A QPointer, because the sheet deletes itself some time after it closes and a plain pointer
    // would then dangle.
    QPointer<QXPresetCreationWindow> sheet;
    // One entry per callback, so an empty list proves that the sheet never called back.
    std::vector<Answer> answers;
};

} // namespace

TEST_F(NameSheetTest, OKFollowsTheFieldAndTheNameArrivesTrimmed)
{
    open(QString(), 0);
    EXPECT_FALSE(sheet->okButton()->isEnabled());
    // Two spaces are typed on each side, and the callback must get "Evening" without them.
    QTest::keyClicks(sheet->nameTextField(), QStringLiteral("  Evening  "));
    EXPECT_TRUE(sheet->okButton()->isEnabled());
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].name, QStringLiteral("Evening"));
    EXPECT_EQ(answers[0].option, 0u);
    EXPECT_FALSE(sheet->isVisible()) << "accepted: the sheet ends";
    // It lets go of itself half a second later.
    EXPECT_TRUE(testsupport::waitUntil([this] { return sheet.isNull(); }, 2000));

    open(QStringLiteral("x"), 0);
    EXPECT_TRUE(sheet->okButton()->isEnabled());
    // End drops any selection and puts the cursor behind the "x", so Backspace removes exactly
    // that character and leaves the field empty.
    QTest::keyClick(sheet->nameTextField(), Qt::Key_End);
    QTest::keyClick(sheet->nameTextField(), Qt::Key_Backspace);
    EXPECT_FALSE(sheet->okButton()->isEnabled());
}

TEST_F(NameSheetTest, ARefusedNameShowsTheLineAndIsSelected)
{
    // Option 2 shows the box unticked, and the click below ticks it and turns the option into 1.
    // The false makes the callback refuse the name.
    open(QStringLiteral("Untitled"), 2, false);
    EXPECT_FALSE(sheet->errorLabel()->isVisible());
    QTest::mouseClick(sheet->saveDCPButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->option(), 1u);
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    ASSERT_EQ(answers.size(), 1u);
    // The callback gets the option as it stands now, not the 2 the sheet was opened with.
    EXPECT_EQ(answers[0].option, 1u);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->errorLabel()->isVisible());
    EXPECT_EQ(sheet->errorLabel()->text(), QXPresetCreationWindow::kNameTakenText);
    // The whole refused name is selected, so the next key typed replaces it.
    EXPECT_EQ(sheet->nameTextField()->selectedText(), QStringLiteral("Untitled"));
    EXPECT_TRUE(sheet->saveDCPButton()->isChecked()) << "the box keeps its state";
    // The selected name is white on the preset field's own blue, also after the window's palette changes.
    sheet->setPalette(QPalette(Qt::red));
    // Both groups are checked because Qt paints a widget from the inactive group once its window
    // loses activation.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        EXPECT_EQ(sheet->nameTextField()->palette().color(group, QPalette::Highlight), QColor(116, 152, 176));
        EXPECT_EQ(sheet->nameTextField()->palette().color(group, QPalette::HighlightedText), QColor(Qt::white));
    }
    save(QStringLiteral("presets_name_sheet_with_box.png"));
}

// Option 0 hides the box and option 1 shows it ticked. The two sheets are closed in different
// ways, by the Cancel button and by Escape.
TEST_F(NameSheetTest, OptionZeroHidesTheBoxAndCancelNeverCallsBack)
{
    open(QStringLiteral("Mine"), 0);
    EXPECT_FALSE(sheet->optionsView()->isVisible());
    save(QStringLiteral("presets_name_sheet.png"));
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    open(QStringLiteral("Mine"), 1);
    EXPECT_TRUE(sheet->optionsView()->isVisible());
    EXPECT_TRUE(sheet->saveDCPButton()->isChecked());
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    // Checked last, so it covers both ways of closing.
    EXPECT_TRUE(answers.empty());
}

// Shown, the sheet keeps its small size; typing replaces the proposed name and Return saves.
TEST_F(NameSheetTest, TypingReplacesTheProposedNameAndReturnSaves)
{
    owner.activateWindow();
    open(QStringLiteral("Untitled"), 1);
    // The sizes below are read only after the sheet is exposed and the event loop has run, since
    // the layout may still change before that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    testsupport::spinEventLoop(100);
    EXPECT_LT(sheet->height(), 240);
    EXPECT_LT(sheet->nameTextField()->height(), 48);
    EXPECT_LE(sheet->okButton()->geometry().bottom(), sheet->height());
    // focusWidget() is null while no window of the application is active. The field is then typed
    // into directly, so the test still runs where activation does not work.
    QWidget* typedInto = QApplication::focusWidget() ? QApplication::focusWidget() : sheet->nameTextField();
    EXPECT_EQ(typedInto, sheet->nameTextField());
    QTest::keyClicks(typedInto, QStringLiteral("My Street Look"));
    // The text must be exactly what was typed. If "Untitled" had not been selected, the typed
    // letters would have joined it.
    EXPECT_EQ(sheet->nameTextField()->text(), QStringLiteral("My Street Look"));
    QTest::keyClick(typedInto, Qt::Key_Return);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].name, QStringLiteral("My Street Look"));
    EXPECT_EQ(answers[0].option, 1u);
}
