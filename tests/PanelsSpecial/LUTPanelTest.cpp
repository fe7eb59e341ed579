/*
 * Checks how the LUT panel takes a table from the file dialog, from its menu or by a direct path,
 * and what each choice leaves behind. A successful choice shows in several places at once: the
 * path in the effect's texture parameter, a new history level, a copy in the history's resources
 * folder, the button's title and the list of recent files. The tests compare these before and
 * after, since a hover, a failure or an undo must not leave some of them changed. Recent files are
 * kept in a property list that static methods of the panel read and write, so they can be checked
 * without a panel.
 */
#include "tests/PanelsSpecial/Support/FilePanelsTestSupport.h"

#include "Classes/Panels/Special/LUT/QXLUTMappingEffectViewController.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "tests/common/TestSupport.h"

#include <QFileInfo>

using namespace effectpanelstest;
using namespace filepanelstest;

namespace {

using LUTPanel = QXLUTMappingEffectViewController;
const QString kLUTFilter = QStringLiteral("LUTMappingAdjustmentLayer");
const QString kLUTEffect = QStringLiteral("RAVXLUTMappingEffect");

// Reads the path from the effect's parameter, not from the panel, so it shows what was really
// stored. No data gives an empty string.
QString chosenPath(const ShownPanel<LUTPanel>& shown)
{
    const auto data = shown.parameter(LUTPanel::kTextureParameter)->optionalData();
    return data ? data->toMap().value(QXIPParameter::kQXParameterOptionalDataPathKey).toString() : QString();
}

// Titles are file names without the extension, as in "look1" for look1.cube. Returns null when no
// item matches, so a test can also check that an entry is absent.
std::shared_ptr<QXSuperMenuItem> itemTitled(QXSuperMenu& menu, const QString& title)
{
    for (const auto& item : menu.items())
        if (item->title() == title)
            return item;
    return nullptr;
}

class LUTPanelTest : public FilePanelTest {
protected:
    QString cube(const QString& name) { return writeInvertingCube(file(name)); }
};

} // namespace

TEST_F(LUTPanelTest, RecentListKeepsFiveNewestFirstOnePerPathAndDropsWhatIsNotAPath)
{
    QStringList paths;
    for (int i = 0; i < 6; ++i)
        paths << cube(QStringLiteral("look%1.cube").arg(i));
    for (const QString& path : paths.mid(0, 3))
        LUTPanel::addRecentLutPath(path);
    LUTPanel::addRecentLutPath(paths[0]); // again: to the top, once
    // Adding 0, 1 and 2 gives 2, 1, 0. Adding 0 again moves it to the front and leaves no second
    // entry.
    EXPECT_EQ(LUTPanel::recentLutPaths(), (QStringList { paths[0], paths[2], paths[1] }));
    for (const QString& path : paths.mid(3))
        LUTPanel::addRecentLutPath(path);
    // Adding 3, 4 and 5 puts each in front of 0, 2, 1. That makes six, so the oldest, paths[1],
    // drops off the end.
    EXPECT_EQ(LUTPanel::recentLutPaths(), (QStringList { paths[5], paths[4], paths[3], paths[0], paths[2] }));

    // A file written by someone else: entries of the wrong type are dropped, a vanished file
    // goes when the menu is built.
    ASSERT_TRUE(QXPropertyList::writeFile(LUTPanel::recentLutPlistPath(),
        QVariantMap { { LUTPanel::kQXLUTMappingRecentLutPathsKey, QVariantList { 7, paths[1], QVariantMap {}, paths[2] } },
            { LUTPanel::kQXLUTMappingParamDirURLKey, 12 } }));
    // The number and the map leave the list while the two strings keep their order. The folder
    // entry holds a number, so its key disappears altogether.
    EXPECT_EQ(LUTPanel::recentLutProperties(),
        (QVariantMap { { LUTPanel::kQXLUTMappingRecentLutPathsKey, QStringList { paths[1], paths[2] } } }));
    QFile::remove(paths[1]);
    ShownPanel<LUTPanel> shown(*doc, kLUTFilter, kLUTEffect);
    // Building the menu also writes the cleaned list back, which is why recentLutPaths() has lost
    // the removed file below.
    const auto menu = shown.panel->chooseLutMenu();
    EXPECT_FALSE(itemTitled(*menu, QStringLiteral("look1")));
    EXPECT_TRUE(itemTitled(*menu, QStringLiteral("look2")));
    EXPECT_EQ(LUTPanel::recentLutPaths(), QStringList { paths[2] });

    QFile::remove(LUTPanel::recentLutPlistPath());
    QFile garbage(LUTPanel::recentLutPlistPath());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a property list");
    garbage.close();
    // A file that cannot be parsed counts as having no properties, the same as having no file.
    EXPECT_TRUE(LUTPanel::recentLutProperties().isEmpty());
}

TEST_F(LUTPanelTest, OpenPanelChoiceIsOneStepBecomesRecentAndTheNextPanelStartsInItsFolder)
{
    ShownPanel<LUTPanel> shown(*doc, kLUTFilter, kLUTEffect);
    EXPECT_EQ(shown.panel->chooseLutButton()->text(), QStringLiteral("Choose LUT"));
    // A subfolder, so that the start folder of the next dialog can only come from this choice.
    QDir(files.path()).mkpath(QStringLiteral("looks"));
    const QString path = cube(QStringLiteral("looks/Teal Night.cube"));
    const quint64 before = doc->level();
    const QImage plain = doc->preview();

    // The action returns while the dialog is still open, which lets the next line choose a file in
    // it.
    ASSERT_TRUE(shown.panel->loadLutFileAction());
    ASSERT_TRUE(chooseInFileDialog(path));
    doc->settle();
    EXPECT_EQ(chosenPath(shown), path);
    // Choosing a file sets data and copies the table, yet it must be a single undo step.
    EXPECT_EQ(doc->level(), before + 1);
    EXPECT_EQ(shown.panel->chooseLutButton()->text(), QStringLiteral("Teal Night"));
    EXPECT_EQ(LUTPanel::recentLutPaths(), QStringList { path });
    EXPECT_TRUE(shown.panel->recentLutSelected());
    EXPECT_NE(doc->preview(), plain);
    // The new menu marks it among the recent files.
    const auto entry = itemTitled(*shown.panel->chooseLutMenu(), QStringLiteral("Teal Night"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->state(), QXSuperMenuItem::OnState);

    QFileDialog* next = shown.panel->loadLutFileAction();
    ASSERT_TRUE(next);
    // Canonical paths are compared because a temporary folder may be reached through a symbolic
    // link, and then the plain paths would differ for the same folder.
    EXPECT_EQ(QFileInfo(next->directory().absolutePath()).canonicalFilePath(),
        QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath());
    // Cancelling the dialog must not add a history level or touch the earlier choice.
    next->reject();
    QCoreApplication::processEvents();
    EXPECT_EQ(doc->level(), before + 1);

    // Undo takes the table away again.
    doc->history->undo();
    doc->settle();
    EXPECT_TRUE(chosenPath(shown).isEmpty());
    EXPECT_EQ(shown.panel->chooseLutButton()->text(), QStringLiteral("Choose LUT"));
}

TEST_F(LUTPanelTest, AFileThatCannotBeUsedChangesNothingAndSaysSo)
{
    ShownPanel<LUTPanel> shown(*doc, kLUTFilter, kLUTEffect);
    const quint64 before = doc->level();
    // make sets up the failure and returns the path to open; undo clears it away so that the next
    // case starts from a working state.
    struct Case {
        const char* what;
        std::function<QString()> make;
        std::function<void()> undo;
    };
    const QString resources = doc->history->resourcesPath();
    const Case cases[] = {
        { "a damaged table",
            [&] {
                QFile bad(file(QStringLiteral("broken.cube")));
                // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be
                // used in a lambda that returns a string.
                EXPECT_TRUE(bad.open(QIODevice::WriteOnly));
                // A size of 2 calls for 2 * 2 * 2 = 8 rows. There are only two here, and one of
                // them contains nan.
                bad.write("LUT_3D_SIZE 2\n0 0 0\n1 nan 1\n");
                return bad.fileName();
            },
            [] {} },
        // The history's folder cannot take the copy (a file stands where it should be, which
        // stops root too, unlike a read-only folder).
        { "a copy that fails",
            [&] {
                QDir(resources).removeRecursively();
                QFile blocker(resources);
                EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
                // The table itself is valid, so the only thing left to fail is the copy into the
                // resources folder.
                return cube(QStringLiteral("fine.cube"));
            },
            [&] {
                QFile::remove(resources);
                QDir().mkpath(resources);
            } },
    };
    for (const Case& c : cases) {
        const QString path = c.make();
        EXPECT_FALSE(shown.panel->selectLutWithPath(path)) << c.what;
        // Taking the alert in each round also keeps one case's message from passing for the next
        // one's.
        EXPECT_TRUE(takeAlert().contains(QStringLiteral("could not be opened"))) << c.what;
        doc->settle();
        EXPECT_TRUE(chosenPath(shown).isEmpty()) << c.what;
        EXPECT_EQ(doc->level(), before) << c.what;
        EXPECT_EQ(shown.panel->chooseLutButton()->text(), QStringLiteral("Choose LUT")) << c.what;
        EXPECT_TRUE(shown.panel->selectedLutPath().isEmpty()) << c.what;
        EXPECT_TRUE(LUTPanel::recentLutPaths().isEmpty()) << c.what;
        c.undo();
    }
}

TEST_F(LUTPanelTest, HoveringPreviewsAndClosingLeavesParameterHistoryAndResourcesAsTheyWere)
{
    QStringList paths;
    // The tables must differ or a wrong preview could pass. The list still has 0, 1 or 2 entries
    // while each file is written, so green is shifted by 0, 0.1 or 0.2: for a red input of 1 it
    // comes out as 0.5, 0.6 or 0.7.
    for (const char* name : { "one", "two", "three" })
        paths << writeCube(file(QString::fromLatin1(name) + QStringLiteral(".cube")),
            [&](float r, float g, float b) { return QColor::fromRgbF(b, r * 0.5f + 0.1f * float(paths.size()), g); });
    for (const QString& path : paths)
        LUTPanel::addRecentLutPath(path);
    ShownPanel<LUTPanel> shown(*doc, kLUTFilter, kLUTEffect);
    const quint64 before = doc->level();
    // A hover may put a copy of the table here, so the file names are kept to show that closing
    // the menu removes it again.
    const QStringList resourcesBefore = filesIn(doc->history->resourcesPath());
    const QImage plain = doc->preview();

    auto menu = shown.panel->chooseLutMenu();
    menu->show(shown.panel->chooseLutButton());
    QImage previewed;
    for (const char* title : { "one", "two", "three" }) {
        const auto item = itemTitled(*menu, QString::fromLatin1(title));
        ASSERT_TRUE(item && item->highlightAction()) << title;
        // Runs the item's highlight action directly, as moving the pointer over it would.
        item->highlightAction()(*item);
        QCoreApplication::processEvents();
    }
    // While the menu is open the parameter really holds the last hovered file, so the preview is
    // the effect's true output.
    EXPECT_EQ(chosenPath(shown), paths[2]);
    previewed = doc->preview();
    EXPECT_NE(previewed, plain);
    menu->close();
    doc->settle();
    // Work put off by closing the menu gets a short turn of the event loop before the state is
    // compared.
    testsupport::spinEventLoop(20);
    EXPECT_TRUE(chosenPath(shown).isEmpty());
    EXPECT_EQ(doc->level(), before);
    // Nothing to redo means that the preview was not recorded as a step and then undone.
    EXPECT_FALSE(doc->history->canRedo());
    EXPECT_EQ(filesIn(doc->history->resourcesPath()), resourcesBefore);
    EXPECT_EQ(doc->preview(), plain);
    EXPECT_FALSE(shown.panel->chooseLutButton()->pushed());

    // Hover two, choose the first: one step, and only the chosen file's copy stays.
    menu = shown.panel->chooseLutMenu();
    menu->show(shown.panel->chooseLutButton());
    const auto one = itemTitled(*menu, QStringLiteral("one"));
    const auto two = itemTitled(*menu, QStringLiteral("two"));
    two->highlightAction()(*two);
    one->highlightAction()(*one);
    // The chosen item is also the one being previewed. The choice must still count as a real edit
    // and not be taken back with the preview when the menu closes.
    menu->performItem(*one);
    doc->settle();
    // Settling on both sides of the event loop also catches edits that the closing menu makes only
    // once events run.
    testsupport::spinEventLoop(20);
    doc->settle();
    EXPECT_EQ(chosenPath(shown), paths[0]);
    EXPECT_EQ(doc->level(), before + 1);
    // One more file than before: the copy made for "two" is gone, and "one" was not copied twice
    // for being hovered and then chosen.
    EXPECT_EQ(filesIn(doc->history->resourcesPath()).size(), resourcesBefore.size() + 1);
    EXPECT_EQ(LUTPanel::recentLutPaths().first(), paths[0]);
    // One undo leads straight back to no table, so the hovers left no steps in between.
    doc->history->undo();
    doc->settle();
    EXPECT_TRUE(chosenPath(shown).isEmpty());
}

TEST_F(LUTPanelTest, EngineListOutOfRangeTagsAndResetMarks)
{
    ShownPanel<LUTPanel> shown(*doc, kLUTFilter, kLUTEffect);
    const QStringList bundled = LUTPanel::bundleLutPaths();
    ASSERT_FALSE(bundled.isEmpty()) << "the engine's LUTs are beside the test program";
    const quint64 before = doc->level();
    QXSuperMenuItem outOfRange;
    // A tag is an index into the list of paths, so the size of the list is the first value past
    // its end.
    outOfRange.setTag(bundled.size());
    // The selecting and highlighting actions must ignore such a tag instead of indexing with it.
    shown.panel->bundleLutSelectedAction(outOfRange);
    shown.panel->recentLutSelectedAction(outOfRange);
    shown.panel->bundleLutHighlightedAction(outOfRange);
    doc->settle();
    EXPECT_EQ(doc->level(), before);
    EXPECT_TRUE(chosenPath(shown).isEmpty());

    QXSuperMenuItem first;
    first.setTag(0);
    shown.panel->bundleLutSelectedAction(first);
    doc->settle();
    EXPECT_EQ(chosenPath(shown), bundled.first());
    EXPECT_FALSE(shown.panel->recentLutSelected());
    const QString title = QFileInfo(bundled.first()).completeBaseName();
    // The engine's entry is marked, not the same file among the recent ones.
    int marked = 0;
    for (const auto& item : shown.panel->chooseLutMenu()->items())
        marked += item->state() == QXSuperMenuItem::OnState ? 1 : 0;
    // Exactly one, so a missing mark fails as well as a doubled one.
    EXPECT_EQ(marked, 1);

    // The reset comes from the effect and not from the panel, which must drop its own selected
    // path and title in response.
    shown.effect->resetParams();
    doc->settle();
    EXPECT_TRUE(shown.panel->selectedLutPath().isEmpty());
    EXPECT_EQ(shown.panel->chooseLutButton()->text(), QStringLiteral("Choose LUT"));
    for (const auto& item : shown.panel->chooseLutMenu()->items())
        EXPECT_NE(item->state(), QXSuperMenuItem::OnState) << item->title().toStdString();
}

TEST_F(LUTPanelTest, DownloadPageOpensOnlyAnHttpsAddress)
{
    ShownPanel<LUTPanel> shown(*doc, kLUTFilter, kLUTEffect);
    for (const char* page : { "http://example.com/luts", "file:///etc/passwd", "javascript:alert(1)" }) {
        // The address is read from the user defaults, so it can be any text. For each of these
        // schemes the action must return false.
        QXUserDefaults::standard().setValue(LUTPanel::kLutDownloadPageKey, QString::fromLatin1(page));
        EXPECT_FALSE(shown.panel->downloadLutFilesAction()) << page;
    }
    // The standard defaults are shared by the whole process, so the key is removed to keep it from
    // later tests.
    QXUserDefaults::standard().remove(LUTPanel::kLutDownloadPageKey);
}
