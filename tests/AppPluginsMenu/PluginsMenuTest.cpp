// The Plug-ins menu: its rows for both menu types, the layer names, and the question
// asked before a plug-in's library runs.
#include "PluginsMenuFixture.h"

#include "Classes/PluginHost/Menu/QXPluginsMenu.h"
#include "Classes/PluginHost/QXPSPluginsHelper.h"
#include "Classes/Service/Services/QXModes.h"
#include "Frameworks/QXServices/UI/Menus/QXMenuTags.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Platform/QXUserDefaults.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>


namespace {

// Checks the Plug-ins menu without opening a document: the tag list and the rows built from it,
// the layer names, the modes that turn rows off, and the confirmation. The row test fills the same
// plain menu first with empty lists and then with stored plug-ins, and builds the styled menu from
// those same entries, so its steps depend on their order. The confirmation test counts questions
// through the handler installed by the fixture.
QString screenshotPath(const QString& name)
{
    return QDir(testsupport::screenshotFolder()).filePath(name);
}

class PluginsMenuTest : public PluginsMenuFixture {
};

} // namespace

TEST_F(PluginsMenuTest, TagListAndRowsWithAndWithoutRecentPlugins)
{
    const QList<qint64> withoutRecent {1301, 50, 1302, 1306, 1307, 1303, 1304, 1305, 50, 50, 1311};
    EXPECT_EQ(QXPluginsMenu::pluginMenuTags(), withoutRecent);
    QMenu plain;
    QXPluginsMenu::fillMenu(&plain, nullptr);
    QStringList rows = titles(plain);
    EXPECT_EQ(rows.count(QStringLiteral("-")), 3);
    EXPECT_EQ(rows.last(), QXPluginsMenu::OtherTitle);
    EXPECT_EQ(titles(*qxmenu::itemWithTag(&plain, H::OtherPluginsTag)->menu()), QStringList{QXPluginsMenu::OpenPluginTitle});
    for (QAction* item : plain.actions())
        EXPECT_FALSE(item->isEnabled()); // no document: nothing to run on

    QXUserDefaults::standard().setValue(H::RecentPluginsInfoKey,
        QVariantList{entry(QStringLiteral("/p/Invert.plugin"), QStringLiteral("Invert")),
            entry(QStringLiteral("/p/Tiles.plugin"), QStringLiteral("Tiles"))});
    QXUserDefaults::standard().setValue(H::OtherPluginsInfoKey,
        QVariantList{entry(QStringLiteral("/p/Sharpen.plugin"), QStringLiteral("Sharpen"))});
    H::resetLists();
    // However many recent plug-ins are stored, they add a single tag, 1310, and one more
    // separator, 50, after the first nine entries: 11 tags become 13. The menu then puts one row
    // per plug-in in that tag's place, here Invert and Tiles.
    EXPECT_EQ(QXPluginsMenu::pluginMenuTags(), withoutRecent.mid(0, 9) + QList<qint64>({1310, 50, 50, 1311}));
    QXPluginsMenu::fillMenu(&plain, nullptr);
    rows = titles(plain);
    ASSERT_GE(rows.size(), 5);
    EXPECT_EQ(rows.mid(rows.size() - 5), (QStringList{"Invert", "Tiles", "-", "-", QXPluginsMenu::OtherTitle}));
    EXPECT_EQ(titles(*qxmenu::itemWithTag(&plain, H::OtherPluginsTag)->menu()),
        (QStringList{QXPluginsMenu::OpenPluginTitle, "-", "Sharpen"}));
    plain.adjustSize();
    plain.grab().save(screenshotPath(QStringLiteral("plugins-menu-plain.png")));
    qxmenu::itemWithTag(&plain, H::OtherPluginsTag)->menu()->grab().save(
        screenshotPath(QStringLiteral("plugins-menu-plain-other.png")));

    const auto styled = QXPluginsMenu::superMenu(nullptr);
    ASSERT_FALSE(styled->items().empty());
    EXPECT_EQ(styled->items().front()->title(), QXPluginsMenu::PluginsTitle);
    EXPECT_FALSE(styled->items().front()->isEnabled());
    EXPECT_TRUE(styled->items()[1]->isSeparatorItem());
    // The styled menu ends with the other plug-ins' own titles, while the plain menu keeps them in
    // a submenu.
    EXPECT_EQ(styled->items().back()->title(), QStringLiteral("Sharpen"));
    QWidget anchor;
    anchor.resize(40, 24);
    anchor.show();
    styled->show(&anchor);
    ASSERT_TRUE(testsupport::waitUntil([&] { return styled->isShown(); }, 2000));
    // Being shown does not mean being painted yet; the extra turn of the event loop lets the view
    // draw before it is grabbed.
    testsupport::spinEventLoop(100);
    if (auto* view = styled->contentController())
        view->window()->grab().save(screenshotPath(QStringLiteral("plugins-menu-styled.png")));
    styled->close();
}

TEST_F(PluginsMenuTest, LayerNamesLoseDotsAndGetTheSuffix)
{
    struct Case {
        std::optional<QString> name;
        // Every run of three dots goes, not just one at the end: "A...B..." becomes "AB layer". A
        // missing name and an empty one both fall back to the file name without its extension.
        const char* expected;
    } cases[] = {{QStringLiteral("Invert..."), "Invert layer"}, {QStringLiteral("A...B..."), "AB layer"},
        {std::nullopt, "Sharpen layer"}, {QString(), "Sharpen layer"}};
    for (const auto& c : cases)
        EXPECT_EQ(QXPluginsMenu::layerNameForPlugin(QStringLiteral("/x/Sharpen.plugin"), c.name),
            QString::fromLatin1(c.expected));
}

TEST_F(PluginsMenuTest, RowsAreOffWhileLoadingOnboardingOrMerging)
{
    for (quint64 mode : {QXModeLoad, QXModeOnboarding, QXModeHDRMerge})
        EXPECT_FALSE(QXPluginsMenu::isEnabledInMode(mode)) << mode;
    EXPECT_TRUE(QXPluginsMenu::isEnabledInMode(QXModeHand));
}

TEST_F(PluginsMenuTest, APluginIsConfirmedBeforeItsFirstRunAndAgainOnceItsFileChanged)
{
    const QString bundle = sampleBundle(QStringLiteral("Invert"));
    EXPECT_TRUE(QXPluginsMenu::confirmPluginAtPath(bundle, nullptr));
    EXPECT_TRUE(QXPluginsMenu::confirmPluginAtPath(bundle, nullptr));
    // Two calls but one question: a yes is remembered for the unchanged plug-in.
    EXPECT_EQ(confirmations, 1);
    // Another library in its place is another plug-in.
    const QString library = bundle + QStringLiteral("/Contents/Linux/Invert");
    // QFile::copy does not overwrite an existing file, so the old library has to be removed first.
    QFile::remove(library);
    QFile::copy(QStringLiteral(SAMPLE_PLUGIN_DIR "/SamplePluginCrash.so"), library);
    agree = false;
    EXPECT_FALSE(QXPluginsMenu::confirmPluginAtPath(bundle, nullptr));
    EXPECT_EQ(confirmations, 2);
    EXPECT_FALSE(QXPluginsMenu::confirmPluginAtPath(bundle, nullptr));
    // A no is not remembered, so the same plug-in is asked about again and the count goes from 2
    // to 3.
    EXPECT_EQ(confirmations, 3);
}
