// The host plug-ins install window and the check after an ordinary load, over host folders
// made by the test (the settings name them) and a small stand-in of what the build ships.
#include "FileSizeLimit.h"

#include "Classes/PluginMode/Install/QXPluginsReinstallCheck.h"
#include "Classes/PluginMode/Install/QXZevranePluginsInstallWindow.h"
#include "Frameworks/QXServices/UI/Helpers/QXApplicationAppearance.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXUserDefaults.h"
#include "tests/AppDocument/DocumentTestSupport.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QThreadPool>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using Installer = QXSPluginsInstaller;

class InstallWindowTest : public documenttest::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // What this build ships: a bundle folder and a launcher program.
        bundle = file("ship/" + Installer::FilterPluginName);
        write(bundle + "/Contents/Info.plist", "<plist/>");
        write(bundle + "/Contents/Linux/Zevrane2018Plugin", "new module");
        launcher = file("ship/" + Installer::LauncherName);
        write(launcher, "#!/bin/sh\n");
        QFile(launcher).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        auto& defaults = QXUserDefaults::standard();
        defaults.setValue(Installer::FilterPluginSourceKey, bundle);
        defaults.setValue(Installer::LauncherSourceKey, launcher);
        for (const auto& [key, name] : { std::pair { Installer::PhotoshopFolderKey, "photoshop" },
                 { Installer::LightroomFolderKey, "lightroom" }, { Installer::ElementsFolderKey, "elements" } }) {
            QDir().mkpath(file(name));
            defaults.setValue(key, file(name));
        }
        defaults.remove(Installer::ApertureFolderKey);
    }
    void TearDown() override
    {
        auto& defaults = QXUserDefaults::standard();
        for (const QString& key : { Installer::FilterPluginSourceKey, Installer::LauncherSourceKey, Installer::PhotoshopFolderKey,
                 Installer::LightroomFolderKey, Installer::ElementsFolderKey })
            defaults.remove(key);
        DocumentTest::TearDown();
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    static QByteArray read(const QString& path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // An older copy of the bundle, as an earlier version left it.
    void installOldBundle(const QString& folder)
    {
        write(file(folder + "/" + Installer::FilterPluginName + "/Contents/Info.plist"), "<plist/>");
        write(file(folder + "/" + Installer::FilterPluginName + "/Contents/Linux/Zevrane2018Plugin"), "old module");
    }
    QString installedModule(const QString& folder)
    {
        return file(folder + "/" + Installer::FilterPluginName + "/Contents/Linux/Zevrane2018Plugin");
    }

    QString bundle, launcher;
};

TEST_F(InstallWindowTest, InstalledHostsShowTheCheckMarkBeforeTheirCentredStatus)
{
    ASSERT_TRUE(Installer::install(Installer::locationOf(Installer::Photoshop)));
    installOldBundle("elements");

    QXApplicationAppearance::apply(); // the application's dark look, for the screenshot
    QWidget document;
    document.resize(700, 500);
    document.show();
    QXZevranePluginsInstallWindow window;
    window.startForWindow(&document, {});
    ASSERT_TRUE(window.fadeIn());
    EXPECT_EQ(window.fadeIn()->duration(), 200);
    EXPECT_EQ(window.fadeIn()->startValue().toDouble(), 0.0);
    struct Case {
        Installer::Host host;
        bool installed;
    };
    const std::vector<Case> cases { { Installer::Photoshop, true }, { Installer::Lightroom, false },
        { Installer::Aperture, false }, { Installer::Elements, true } };
    // The start also brings the outdated copy up to date. The rows settle as the check and each
    // host's look report, in whatever order their threads end, and the fade runs on the clock.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        if (window.fadeIn()->state() != QAbstractAnimation::Stopped)
            return false;
        return std::all_of(cases.begin(), cases.end(), [&](const Case& c) {
            return window.pluginsInstaller().isInstalled(c.host) == c.installed
                && window.installedIcon(c.host)->isVisible() == c.installed;
        });
    }, 5000));
    EXPECT_EQ(read(installedModule("elements")), "new module");

    for (const Case& c : cases) {
        SCOPED_TRACE(Installer::hostName(c.host).toStdString());
        QLabel* icon = window.installedIcon(c.host);
        QLabel* status = window.statusText(c.host);
        ASSERT_TRUE(icon && status);
        EXPECT_EQ(icon->isVisible(), c.installed);
        EXPECT_EQ(status->palette().color(QPalette::WindowText),
            c.installed ? QColor::fromRgbF(0, 155 / 255.0, 149 / 255.0) : QColor(140, 140, 140));
        if (!c.installed)
            continue;
        const int half = status->fontMetrics().horizontalAdvance(status->text()) / 2;
        EXPECT_EQ(window.installIconConstraint(c.host), -(icon->width() + half));
        // The mark ends where the centred text begins.
        const int textLeft = status->geometry().x() + status->width() / 2 - half;
        EXPECT_EQ(icon->geometry().right() + 1, textLeft);
    }
    EXPECT_TRUE(window.statusText(Installer::Aperture)->text().contains("Aperture")) << "no folder: the host is not here";
    EXPECT_FALSE(window.installButton(Installer::Aperture)->isEnabled());
    window.grab().save(testsupport::screenshotFolder() + "/plugins-install-window.png");

    // Installing the launcher for Lightroom: a runnable copy, and the row says so.
    ASSERT_TRUE(window.installButton(Installer::Lightroom)->isEnabled());
    window.installButton(Installer::Lightroom)->click();
    const QFileInfo copied(file("lightroom/" + Installer::LauncherName));
    EXPECT_TRUE(copied.isExecutable());
    EXPECT_TRUE(window.installedIcon(Installer::Lightroom)->isVisible());
    window.close();
}

// A look at a folder that saw the outdated copy reports after an install: the newer status stands.
TEST_F(InstallWindowTest, AnOlderLookNeverUndoesANewerOne)
{
    installOldBundle("elements");
    Installer installer(QXZevranePluginsInstallWindow::kApplicationName, "plugin", QXZevranePluginsInstallWindow::kApplicationUUID);
    std::optional<bool> reported;
    installer.validateElementsInstallStatusAsync([&](bool installed) { reported = installed; });
    // The look has seen the old copy; its report waits in the event queue.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
    ASSERT_TRUE(installer.installNow(Installer::Elements));
    ASSERT_TRUE(testsupport::waitUntil([&] { return reported.has_value(); }));
    EXPECT_TRUE(*reported);
    EXPECT_TRUE(installer.isElementsPluginInstalled());
}

TEST_F(InstallWindowTest, AnInstallThatCannotCopyKeepsTheOldCopyWhole)
{
    installOldBundle("photoshop");
    // No room for the new copy (a file-size limit stands in for a full disk).
    write(bundle + "/Contents/Linux/Zevrane2018Plugin", QByteArray(4096, 'x'));
    QXError error;
    bool installed = true;
    {
        const FileSizeLimit full(1024);
        installed = Installer::install(Installer::locationOf(Installer::Photoshop), &error);
    }
    EXPECT_FALSE(installed);
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    EXPECT_EQ(read(installedModule("photoshop")), "old module");
    EXPECT_EQ(QDir(file("photoshop")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { Installer::FilterPluginName }) << "no staging copy left behind";
}

TEST_F(InstallWindowTest, AfterALoadTheCheckWaitsForTheProgressAndRunsOnce)
{
    QXPluginsReinstallCheck::registerWithDocuments();
    installOldBundle("photoshop");
    const int before = QXPluginsReinstallCheck::checksRun();
    const auto document = openImage(writeJpeg("a.jpg", 120, 80));
    QWidget* window = document->windowForSheet();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitForLoad(document));
    QXProgress::beginProgressForWindow(window, "Busy", false);
    testsupport::spinEventLoop(700);
    EXPECT_EQ(QXPluginsReinstallCheck::checksRun(), before) << "nothing while a progress shows";
    QXProgress::endProgressForWindow(window, false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return QXPluginsReinstallCheck::checksRun() == before + 1; }, 3000));
    EXPECT_TRUE(testsupport::waitUntil([&] { return read(installedModule("photoshop")) == "new module"; }, 5000));
    testsupport::spinEventLoop(500);
    EXPECT_EQ(QXPluginsReinstallCheck::checksRun(), before + 1) << "once per load";
}

} // namespace
