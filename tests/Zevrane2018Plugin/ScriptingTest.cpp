// The preset in the host's scripting: what is handed to the application, and what
// is recorded for the next replay.
#include "HostFilterFixture.h"

#include "HostPlugins/Zevrane2018Plugin/QXFilterSelectors.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "TestSupport.h"

using Options = QXStandInFilterHost::Options;
using qxhostfilter::keyPreset;

namespace {

const DescriptorKeyID otherKey = QX_FOURCC('o', 't', 'h', 'r');

Options small()
{
    Options o;
    o.width = 4;
    o.height = 3;
    return o;
}

// While the wait runs, the status window's text, and a screenshot of it.
struct StatusWatcher {
    QTimer timer;
    QString text;
    explicit StatusWatcher(const QString& screenshotName)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, screenshotName] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != QLatin1String("QXFilterController") || !w->isVisible() || !text.isEmpty())
                    continue;
                if (auto* label = w->findChild<QLabel*>())
                    text = label->text();
                w->grab().save(QDir(testsupport::screenshotFolder()).filePath(screenshotName));
            }
        });
        timer.start(50);
    }
};

} // namespace

TEST_F(HostFilterTest, PresetHandedToTheApplicationByPlaybackAndDialogs)
{
    const QByteArray recorded("recorded preset");
    struct Case {
        const char* what;
        std::optional<QByteArray> descriptor;
        intptr_t playing;
        int16_t playInfo;
        bool presetWritten;
        bool automatic;
    } cases[] = {
        {"playback with dialogs", QXStandInFilterHost::descriptorWith({{keyPreset, recorded}}), 1, plugInDialogDisplay,
            true, false},
        {"menu run without descriptor", std::nullopt, 0, plugInDialogDisplay, false, false},
        {"dialogs off", QXStandInFilterHost::descriptorWith({{keyPreset, recorded}}), 0, plugInDialogDontDisplay, true,
            true},
        {"another key first", QXStandInFilterHost::descriptorWith({{otherKey, "x"}, {keyPreset, recorded}}), 1,
            plugInDialogDisplay, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Options o = small();
        o.descriptor = c.descriptor;
        o.playInProgress = c.playing;
        o.playInfo = c.playInfo;
        QXStandInFilterHost host(o);
        StatusWatcher status(c.automatic ? QStringLiteral("host-filter-status-automatic.png")
                                         : QStringLiteral("host-filter-status.png"));
        EXPECT_EQ(run(host).result, userCanceledErr); // the fake application changes nothing
        const QStringList arguments = appArguments();
        ASSERT_GE(arguments.size(), 5);
        const int at = int(arguments.indexOf(QStringLiteral("-QXPresetPath")));
        ASSERT_EQ(at, 1);
        EXPECT_TRUE(arguments[2].endsWith(QStringLiteral(".qtp")));
        EXPECT_TRUE(arguments[2].startsWith(exchangeFolder()));
        EXPECT_EQ(presetSeen(), c.presetWritten ? QStringLiteral("preset ") + QString::fromLatin1(recorded.toHex())
                                                : QStringLiteral("preset none"));
        EXPECT_EQ(arguments.contains(QStringLiteral("-QXShouldProcessAutomatically")), c.automatic);
        EXPECT_EQ(status.text, c.automatic ? QStringLiteral("Plugin started in automatic mode...")
                                           : QStringLiteral("Plugin started..."));
        EXPECT_TRUE(filesLeft().isEmpty()) << filesLeft().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(HostFilterTest, FinishRecordsThePresetAndTheReplayHandsItBack)
{
    Options o = small();
    QXStandInFilterHost first(o);
    setMode("replace");
    replacement(o.width, o.height, 8, [](int, int, int) { return 0.5; });
    qputenv("FAKE_APP_PRESET", "preset \x01\x02 bytes");
    ASSERT_EQ(run(first).result, 0);
    const QString firstPath = appArguments().value(2);
    const auto items = QXStandInFilterHost::itemsOf(first.recordedDescriptor());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].first, keyPreset);
    EXPECT_EQ(items[0].second, QByteArray("preset \x01\x02 bytes"));
    EXPECT_EQ(first.record().descriptorParameters->recordInfo, plugInDialogOptional);
    EXPECT_TRUE(filesLeft().isEmpty()); // the preset file went once it was recorded

    qunsetenv("FAKE_APP_PRESET");
    o.descriptor = first.recordedDescriptor();
    o.playInfo = plugInDialogDontDisplay;
    QXStandInFilterHost replay(o);
    run(replay);
    EXPECT_EQ(presetSeen(), QStringLiteral("preset ") + QString::fromLatin1(QByteArray("preset \x01\x02 bytes").toHex()));
    EXPECT_NE(appArguments().value(2), firstPath); // every Start makes a fresh path
}

TEST_F(HostFilterTest, SelectorsBeyondFinishDoNothing)
{
    QString error;
    const QXFilterPluginEntry entry = QXStandInFilterHost::loadEntry(QStringLiteral(FILTER_BUNDLE), &error);
    ASSERT_TRUE(entry) << error.toStdString();
    QXStandInFilterHost host(small());
    FilterRecord record {};
    intptr_t data = 0;
    int16_t result = 1234;
    entry(6, &record, &data, &result);
    EXPECT_EQ(result, 1234);
    EXPECT_EQ(data, 0);
}

TEST_F(HostFilterTest, BlocksAreMadeAtParametersAndRequiredLater)
{
    QString error;
    const QXFilterPluginEntry entry = QXStandInFilterHost::loadEntry(QStringLiteral(FILTER_BUNDLE), &error);
    ASSERT_TRUE(entry);
    Options o = small();
    o.width = 1000;
    o.height = 600;
    QXStandInFilterHost host(o);
    host.runEntry([](int16_t, FilterRecord*, intptr_t*, int16_t* r) { *r = 0; }); // only to set up the record
    auto& record = host.record();
    record.parameters = nullptr;
    EXPECT_EQ(host.call(entry, filterSelectorStart), filterBadParameters); // no blocks yet
    EXPECT_EQ(host.call(entry, filterSelectorParameters), 0);
    ASSERT_TRUE(host.record().parameters);
    const auto* params = reinterpret_cast<const qxhostfilter::Parameters*>(
        host.record().handleProcs->lockProc(host.record().parameters, false));
    EXPECT_EQ(params->amount, 50);
    EXPECT_EQ(params->disposition, 1);
    EXPECT_EQ(params->ignoreSelection, 0);
    EXPECT_EQ(host.record().bigDocumentData->PluginUsing32BitCoordinates, 1);
    host.record().maxSpace = 1 << 30;
    EXPECT_EQ(host.call(entry, filterSelectorPrepare), 0);
    EXPECT_EQ(host.record().maxSpace, 2 * 256 * 256 * 3);
    EXPECT_EQ(host.record().bufferSpace, 0);
}
