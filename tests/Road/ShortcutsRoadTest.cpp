// One command per shortcut: the menus, the tools menu and the hot-key table agree, and a key
// pressed in the editing window runs what its menu or table row says.
#include "RoadHarness.h"

#include "Classes/Application/MainView/Main/QXMainViewController.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Commands/QXUserInterfaceService.h"
#include "Classes/Panels/Effects/Catalogue/QXEffectSelectionController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Tools/Topbar/QXToolsSelectionController.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenuItem.h"
#include "tests/common/TestSupport.h"

#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <map>

using namespace road;

namespace {

// The key combination a row of the hot-key table stands for on this desktop (Command is Ctrl).
QKeySequence sequenceOf(quint16 character, quint64 mask)
{
    int key = character;
    switch (character) {
    case 3: key = Qt::Key_Enter; break;
    case 13: key = Qt::Key_Return; break;
    case 27: key = Qt::Key_Escape; break;
    case 127: key = Qt::Key_Backspace; break;
    default:
        if (character >= 'a' && character <= 'z')
            key = character - 'a' + Qt::Key_A;
    }
    Qt::KeyboardModifiers modifiers;
    if (mask & QXUIConst::kCommand)
        modifiers |= Qt::ControlModifier;
    if (mask & QXUIConst::kShift)
        modifiers |= Qt::ShiftModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

void collect(QMenu* menu, const QString& path, std::multimap<QString, std::pair<QString, QAction*>>& found)
{
    for (QAction* item : menu->actions()) {
        if (item->menu())
            collect(item->menu(), path + u'>' + item->text(), found);
        else if (!item->shortcut().isEmpty())
            found.emplace(item->shortcut().toString(), std::pair { path + u'>' + item->text(), item });
    }
}

// The mark a menu item runs: its UI id's, or the command its action stands for.
qint64 markOf(QAction* item)
{
    const QString identifier = item->property("qxIdentifier").toString();
    if (!identifier.isEmpty())
        return QXUserInterfaceService::sharedInstance().markForIdentifier(identifier);
    static const std::map<QString, qint64> commands { { QStringLiteral("batchProcessingAction:"), QXUIIdBatch },
        { QStringLiteral("onCompare:"), QXUIIdToggleCompare } };
    const auto found = commands.find(item->property("qxAction").toString());
    return found == commands.end() ? -1 : found->second;
}

class ShortcutsRoadTest : public RoadTest { };

} // namespace

TEST_F(ShortcutsRoadTest, TheMenusTheToolsMenuAndTheHotKeyTableAgree)
{
    const QString photo = writeJpeg(QStringLiteral("photo.jpg"), 240, 160);
    startApplication({ photo });
    ASSERT_TRUE(testsupport::waitUntil([&] { return frontDocument() && frontDocument()->documentLoaded(); }, 20000));
    const auto document = frontDocument();
    QWidget* window = windowOf(document);
    auto* bar = window->findChild<QMenuBar*>();
    ASSERT_TRUE(bar);

    std::multimap<QString, std::pair<QString, QAction*>> menuKeys;
    for (QAction* entry : bar->actions())
        if (entry->menu())
            collect(entry->menu(), entry->text(), menuKeys);
    ASSERT_FALSE(menuKeys.empty());
    for (auto it = menuKeys.begin(); it != menuKeys.end(); it = menuKeys.upper_bound(it->first))
        EXPECT_EQ(menuKeys.count(it->first), 1u) << it->first.toStdString() << " is the key of more than one menu item";

    std::map<QString, qint64> table;
    const auto hotKeys = QXUIConst::hotKeyDict();
    for (auto character = hotKeys.cbegin(); character != hotKeys.cend(); ++character)
        for (auto row = character.value().cbegin(); row != character.value().cend(); ++row)
            table[sequenceOf(character.key(), row.key()).toString()] = row.value();
    for (const auto& [keys, item] : menuKeys) {
        const auto row = table.find(keys);
        if (row != table.end()) {
            EXPECT_EQ(markOf(item.second), row->second) << item.first.toStdString() << " (" << keys.toStdString()
                                                        << ") runs another command than the hot-key table's";
        }
    }

    // The tools menu shows each tool's key: the table's command for that tool, no menu item's.
    const std::map<quint64, qint64> selectMarks { { QXModeCrop, QXUIIdCrop }, { QXModeTransform, QXUIIdSelectTransform },
        { QXModeClone, QXUIIdSelectClone }, { QXModeErase, QXUIIdSelectErase } };
    const auto tools = QXToolsSelectionController::selectionControllerWithMainModel(document);
    for (const auto& item : QXToolsSelectionController::menuItems(*tools)) {
        const QString keys = QKeySequence(item->keyEquivalent()).toString();
        SCOPED_TRACE(item->title().toStdString() + " " + keys.toStdString());
        EXPECT_EQ(menuKeys.count(keys), 0u) << "a menu item has the tool's key";
        const auto row = table.find(keys);
        if (row != table.end()) {
            EXPECT_EQ(row->second, selectMarks.at(item->representedObject().toULongLong()));
        }
    }
}

// The keys as a user presses them in the editing window: each runs what it shows.
TEST_F(ShortcutsRoadTest, EachKeyRunsWhatItShows)
{
    const QString photo = writeJpeg(QStringLiteral("photo.jpg"), 240, 160);
    startApplication({ photo });
    ASSERT_TRUE(testsupport::waitUntil([&] { return frontDocument() && frontDocument()->documentLoaded(); }, 20000));
    const auto document = frontDocument();
    ASSERT_TRUE(waitForLoaded(document));
    QWidget* window = windowOf(document);
    ASSERT_TRUE(activate(window));
    const auto state = document->appState();

    // Ctrl+E is the erase tool; no export panel comes.
    bool panelShown = false;
    auto* watcher = new ShownWatcher([](QWidget* widget) { return qobject_cast<QFileDialog*>(widget) != nullptr; },
        [&](QWidget* widget) {
            panelShown = true;
            widget->close();
        });
    press(window, QKeySequence(Qt::ControlModifier | Qt::Key_E));
    EXPECT_TRUE(testsupport::waitUntil([&] { return state->currentMode() == QXModeErase; }, 5000));
    EXPECT_FALSE(panelShown);
    delete watcher;
    press(window, QKeySequence(Qt::Key_Escape));
    ASSERT_TRUE(testsupport::waitUntil([&] { return state->currentMode() == QXModeHand; }, 5000));

    // Ctrl+L shows the filter catalogue, and again hides it.
    auto* main = dynamic_cast<QXMainViewController*>(document->mainViewController());
    ASSERT_TRUE(main && main->filtersCatalogController());
    QXEffectSelectionController* catalogue = main->filtersCatalogController();
    ASSERT_TRUE(activate(window));
    press(window, QKeySequence(Qt::ControlModifier | Qt::Key_L));
    EXPECT_TRUE(testsupport::waitUntil([&] { return catalogue->isVisible(); }, 5000)) << "Ctrl+L shows the catalogue";

    // Ctrl+Shift+E is Export Image...: its panel shows.
    if (catalogue->isVisible())
        QTest::keyClick(catalogue->searchField(), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !catalogue->isVisible(); }, 5000));
    ASSERT_TRUE(activate(window));
    // Also while the canvas holds the keyboard, as after a click on the photo.
    for (const bool onCanvas : { false, true }) {
        SCOPED_TRACE(onCanvas ? "canvas focused" : "window");
        if (onCanvas)
            for (QWidget* child : window->findChildren<QWidget*>())
                if (auto* view = dynamic_cast<QXImageView*>(child); view && view->isVisible())
                    view->setFocus(Qt::MouseFocusReason);
        bool exportShown = false;
        whenShown<QFileDialog>([&](QFileDialog* panel) {
            exportShown = true;
            panel->reject();
        });
        press(window, QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_E));
        EXPECT_TRUE(testsupport::waitUntil([&] { return exportShown; }, 5000));
        ShownWatcher::dropAll();
    }
}

// The document's own items follow its mode: none on the start screen, all while editing; and a
// title's "&" shows as itself.
TEST_F(ShortcutsRoadTest, TheDocumentsItemsFollowItsModeAndTitlesShowTheirAmpersand)
{
    startApplication();
    const auto start = frontDocument();
    ASSERT_TRUE(start);
    QAction plain(QStringLiteral("Close"));
    plain.setProperty("qxAction", QStringLiteral("performClose:"));
    EXPECT_FALSE(start->validateMenuItem(&plain)) << "the start screen refuses the document's items";
    const QString photo = writeJpeg(QStringLiteral("photo.jpg"), 240, 160);
    application().applicationOpenFiles({ photo });
    ASSERT_TRUE(waitForLoaded(start));
    EXPECT_TRUE(start->validateMenuItem(&plain)) << "editing takes them";

    auto* bar = windowOf(start)->findChild<QMenuBar*>();
    ASSERT_TRUE(bar);
    QStringList shown;
    for (QAction* entry : bar->actions())
        if (entry->menu())
            for (QAction* item : entry->menu()->actions())
                shown << item->text();
    // A menu takes "&&" for one "&": "Clone & Stamp" shows as written.
    EXPECT_TRUE(shown.contains(QStringLiteral("Clone && Stamp"))) << shown.join(u'|').toStdString();
}
