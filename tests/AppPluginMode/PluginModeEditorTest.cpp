// The editor binary started the way a host starts it, applying by itself.
#include "Platform/QXPropertyList.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

namespace {

// Starts the editor executable as a child process with plug-in arguments and checks what it leaves
// on disk. runEditor passes it an image path and a preset path, waits for it to end, then reads
// that same image path back both as pixels and as raw bytes. The test runs its cases in order over
// one temporary directory, so the preset left by one run is there for the next: the replay case
// depends on the first run having come before it.
struct EditorRun {
    int exitCode = -1;
    QImage result;
    QByteArray bytes;
};

EditorRun runEditor(const QTemporaryDir& dir, const QString& image, const QString& preset)
{
    QProcess editor;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("ZEVRANE_CONTAINER", dir.filePath("container"));
    editor.setProcessEnvironment(environment);
    editor.start(QCoreApplication::applicationDirPath() + "/Zevrane2018",
        { image, "-QXPresetPath", preset, "-QXPluginOriginalImageName", "Beach.psd", "-QXShouldProcessAutomatically",
            "-QXPhotoshopPluginOwner", "-QXPluginMode" });
    EditorRun run;
    // waitForFinished gives false on a timeout and also when the process never started. The second
    // wait lets the killed process end before QProcess is destroyed; the caller then gets exit
    // code -1 and a null image, so neither check can pass.
    if (!editor.waitForFinished(60000)) {
        editor.kill();
        editor.waitForFinished();
        return run;
    }
    run.exitCode = editor.exitStatus() == QProcess::NormalExit ? editor.exitCode() : -1;
    run.result = QImage(image);
    QFile file(image);
    if (file.open(QIODevice::ReadOnly))
        run.bytes = file.readAll();
    return run;
}

} // namespace

TEST(PluginModeEditor, AutomaticApplyWritesTheResultAndKeepsTheProjectForAReplay)
{
    QTemporaryDir dir;
    const QString image = dir.filePath("host.png");
    const QString preset = dir.filePath("p.qtp");
    QImage host(320, 200, QImage::Format_RGB888);
    // Red rises with x and blue falls with y, so a shifted or mirrored result shows at the sampled
    // points. At (160, 100) red is 160 * 255 / 319 = 127 and blue is 200 - 100 = 100.
    for (int x = 0; x < host.width(); ++x)
        for (int y = 0; y < host.height(); ++y)
            host.setPixelColor(x, y, QColor(x * 255 / 319, 90, 200 - y));
    QByteArray handedOver;
    // Each run overwrites the picture at this path, so it is saved afresh before every case and
    // its bytes are kept for the comparison afterwards.
    const auto handOver = [&] {
        ASSERT_TRUE(host.save(image, "PNG"));
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        handedOver = file.readAll();
    };

    struct Case {
        const char* what;
        std::function<void()> prepare;
        bool keepsProject;
    };
    const Case cases[] = {
        { "first run", [] {}, true },
        { "replay with the kept project", [] {}, true },
        { "project data that is no project: the image opens",
            [&] { QXPropertyList::writeFile(preset, QVariantMap { { "projectData", QByteArray("PK\x03\x04junk") } }); },
            true },
        { "a preset file that is no property list", [&] { QFile f(preset); f.open(QIODevice::WriteOnly); f.write("junk"); },
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        handOver();
        c.prepare();
        const EditorRun run = runEditor(dir, image, preset);
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_EQ(run.result.size(), host.size());
        EXPECT_NE(run.bytes, handedOver); // written by the editor, not left as handed over
        // The editor's render of the untouched picture: the same pixels, near enough.
        for (const QPoint p : { QPoint(3, 3), QPoint(160, 100), QPoint(316, 196) }) {
            const QColor got = run.result.pixelColor(p), want = host.pixelColor(p);
            EXPECT_NEAR(got.red(), want.red(), 6) << p.x() << "," << p.y();
            EXPECT_NEAR(got.blue(), want.blue(), 6) << p.x() << "," << p.y();
        }
        const QVariantMap kept = QXPropertyList::readFile(preset).value_or(QVariant()).toMap();
        EXPECT_EQ(kept.value("projectData").toByteArray().startsWith("PK"), c.keepsProject);
    }
}
