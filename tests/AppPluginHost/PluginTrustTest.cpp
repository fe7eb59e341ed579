/*
 * Builds sample plug-in bundles in temporary folders, loosens permissions or swaps in links around
 * them, and checks two answers together: whether the helper lists the bundle and whether the
 * launcher filters an image through it. The folders setting and the helper's lists are shared by
 * the whole process, so a case writes the setting, resets the lists and then asks, and the first
 * test clears both at its end. The second test leaves permissions alone and changes the entry name
 * in the resources instead.
 */
#include "Classes/PluginHost/QXPSFilterLauncher.h"
#include "Classes/PluginHost/QXPSPluginsHelper.h"
#include "Classes/PluginHost/QXPluginTrust.h"
#include "Platform/QXUserDefaults.h"
#include "PluginBundleFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace pluginfixture;
using H = QXPSPluginsHelper;

namespace {

bool setMode(const QString& path, mode_t mode)
{
    // chmod sets the bits exactly, whereas modes given at creation are trimmed by the umask; 0777
    // therefore really opens the folder to others.
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Moves a file or folder into `folder` and leaves a link to it where it was.
bool replaceByLink(const QString& path, const QString& folder)
{
    // The rename has to come first, because QFile::link fails while something still stands at the
    // link's place.
    const QString moved = QDir(folder).filePath(QFileInfo(path).fileName());
    return QDir().rename(path, moved) && QFile::link(moved, path);
}

// A group other than this user's own private one that the folder can be given, if any.
std::optional<gid_t> sharedGroup()
{
    gid_t groups[64];
    // With more than 64 groups getgroups returns -1; the loop is then skipped and the choice falls
    // through to the root case or to no group.
    const int count = ::getgroups(64, groups);
    for (int i = 0; i < count; ++i)
        if (groups[i] != ::getegid())
            return groups[i];
    if (::geteuid() == 0)
        return gid_t(65534); // root may hand a folder to any group: "nogroup"
    return std::nullopt;
}

} // namespace

// Listed and run only when nothing on the way to the code can be written by someone else.
TEST(PluginTrust, OnlyCodeNoOneElseCanChangeIsListedOrRun)
{
    struct Case {
        const char* label;
        // Makes the hostile arrangement of a bundle around the sample inverter; false when it cannot be made
        // here.
        std::function<bool(const QString& root, const QString& folder, const QString& bundle)> arrange;
        // Expected answer for both checks: one listed path and a filtered image, or neither.
        bool trusted;
    };
    const QString library = QStringLiteral("/Contents/Linux/Invert");
    const Case cases[] = {
        { "a plain bundle of ours", [](const QString&, const QString&, const QString&) { return true; },
            true },
        { "library writable by anyone",
            [&](const QString&, const QString&, const QString& bundle) {
                return setMode(bundle + library, 0666);
            },
            false },
        { "its code folder writable by anyone",
            [](const QString&, const QString&, const QString& bundle) {
                return setMode(bundle + "/Contents/Linux", 0777);
            },
            false },
        { "library a link into a folder anyone may write",
            [&](const QString& root, const QString&, const QString& bundle) {
                // The moved library keeps its own mode and its bundle stays closed. The open
                // folder shows up only when the link is followed to where the file really lies.
                const QString open = root + "/open";
                return QDir().mkpath(open) && setMode(open, 0777) && replaceByLink(bundle + library, open);
            },
            false },
        { "bundle a link to one in a folder anyone may write",
            [](const QString& root, const QString&, const QString& bundle) {
                const QString open = root + "/open";
                return QDir().mkpath(open) && setMode(open, 0777) && replaceByLink(bundle, open);
            },
            false },
        { "bundle in a folder its group may write",
            [](const QString&, const QString& folder, const QString&) {
                const auto group = sharedGroup();
                // An owner of -1 leaves the owner as it is, so just the group changes. Without a
                // group to give, the case reports that it could not be arranged.
                return group && ::chown(QFile::encodeName(folder).constData(), uid_t(-1), *group) == 0
                    && setMode(folder, 0775);
            },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new tree for each case, removed at the end of the pass, so changed modes and links do
        // not reach the next one.
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("plugins"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString bundle = sampleBundle(folder, QStringLiteral("Invert"));
        if (!c.arrange(root.path(), folder, bundle)) {
            ADD_FAILURE() << "could not arrange the case here";
            continue;
        }
        QXUserDefaults::standard().setValue(H::PluginsFoldersKey, QStringList { folder });
        // Needed after the setting changes, or a list built for the previous case's folder could
        // answer for this one.
        H::resetLists();
        EXPECT_EQ(H::photoshopPluginsPaths().size(), c.trusted ? 1 : 0);
        QImage image(3, 2, QImage::Format_RGBX8888);
        image.fill(Qt::darkGreen);
        // The launcher gets the bundle path directly, so a refusal here does not depend on the
        // bundle being absent from the list.
        EXPECT_EQ(
            QXPSFilterLauncher::sharedLauncher().filterImage(image, bundle, std::nullopt, {}).has_value(),
            c.trusted);
    }
    QXUserDefaults::standard().remove(H::PluginsFoldersKey);
    H::resetLists();
}

TEST(PluginTrust, OnlyTheInterfacesNamedEntryIsCalled)
{
    QTemporaryDir root;
    const QString bundle = sampleBundle(root.path(), QStringLiteral("Invert"));
    // The same library, its resources naming another exported function.
    QFile rsrc(bundle + QStringLiteral("/Contents/Resources/Invert.rsrc"));
    ASSERT_TRUE(rsrc.open(QIODevice::WriteOnly | QIODevice::Truncate));
    rsrc.write(filterPiPL("Invert", "AnotherEntry"));
    // Closing flushes the new resources to disk before the launcher reads them.
    rsrc.close();
    QImage image(3, 2, QImage::Format_RGBX8888);
    image.fill(Qt::darkGreen);
    EXPECT_FALSE(QXPSFilterLauncher::sharedLauncher().filterImage(image, bundle, std::nullopt, {}));
}
