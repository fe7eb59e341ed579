/*
 * Checks the debug settings from storage up to the window. The model tests cover defaults,
 * restoring from the user defaults, change notices and size limiting; the window test drives a
 * view controller whose handlers write through a view model into the model. The last two tests
 * cover the settings file that decides whether the window appears, first with a manager of its
 * own, then through real document loads. Much of the state is process-wide (the stored map, the
 * container path, the shared manager and window), so the fixtures and tests reset it around their
 * work.
 */
#include "Classes/Document/Periphery/Debug/QXDevelopSettingsManager.h"
#include "Classes/Document/Periphery/Debug/QXZevDebugViewController.h"
#include "Classes/Document/Periphery/Debug/QXZevDebugViewModel.h"
#include "Classes/Document/Periphery/Debug/QXZevDebugWindowController.h"
#include "Classes/Service/Models/QXZevDebugModel.h"
#include "Frameworks/QXServices/QXAssistant.h"
#include "Platform/QXUserDefaults.h"
#include "tests/AppDocument/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

// Adds up the four notices in one counter, so a test can tell that exactly one setter reported a
// change without caring which notice it was.
struct CountingObserver : QXZevDebugModelObservingProtocol {
    int calls = 0;
    void debugModelDidChangeEnableLowResFlag(QXZevDebugModel*) override { ++calls; }
    void debugModelDidChangeMinSideLength(QXZevDebugModel*) override { ++calls; }
    void debugModelDidChangeMaxSideLength(QXZevDebugModel*) override { ++calls; }
    void debugModelDidChangeLowResRetinaScale(QXZevDebugModel*) override { ++calls; }
};

class ZevDebugModelTest : public ::testing::Test {
protected:
    // The model restores itself from this entry when constructed, so it must be gone before a test
    // builds one that should hold defaults.
    void SetUp() override { QXUserDefaults::standard().remove(QXZevDebugModel::StoreKey); }
    static QVariantMap stored() { return QXUserDefaults::standard().value(QXZevDebugModel::StoreKey).toMap(); }
    static void store(const QVariantMap& map) { QXUserDefaults::standard().setValue(QXZevDebugModel::StoreKey, map); }
};

TEST_F(ZevDebugModelTest, DefaultsAreSinglePrecisionAndStoredAsSevenEntries)
{
    QXZevDebugModel model;
    EXPECT_TRUE(model.enableLowRes());
    EXPECT_FALSE(model.showDevelopFilters());
    // The expected value is 0.6 rounded to single precision and widened to double; a plain 0.6
    // would differ by about 2.4e-8 and fail EXPECT_DOUBLE_EQ. The 0.85 and 1.1 defaults work the
    // same way.
    EXPECT_DOUBLE_EQ(model.lowresRetinaScale(), 0.6000000238418579);
    EXPECT_DOUBLE_EQ(model.lowresNonRetinaScale(), 0.8500000238418579);
    EXPECT_DOUBLE_EQ(model.minSideLength(), 200);
    EXPECT_DOUBLE_EQ(model.maxSideLength(), 1700);
    EXPECT_DOUBLE_EQ(model.version(), 1.100000023841858);
    // Nothing has been set yet, so this map shows that constructing a model without a stored entry
    // writes the defaults out.
    const QVariantMap map = stored();
    EXPECT_EQ(map.size(), 7);
    EXPECT_FALSE(map.contains(QStringLiteral("showFPS")));
    EXPECT_DOUBLE_EQ(map.value(QXZevDebugModel::MaxSideLengthKey).toDouble(), 1700);
}

TEST_F(ZevDebugModelTest, ProperSizeRaisesTheShortSideThenCapsTheLongSide)
{
    QXZevDebugModel model;
    struct Case {
        QSizeF in;
        QSizeF out;
    };
    // The short side is first raised to 200, then the long side is capped at 1700, both keeping
    // the proportions. 100×50 is scaled by 4 to 400×200; 4000×3000 is scaled by 1700/4000 = 0.425
    // to 1700×1275. An empty size stays empty instead of being divided by zero.
    const Case cases[] = {
        { { 0, 0 }, { 0, 0 } },
        { { 100, 100 }, { 200, 200 } },
        { { 100, 50 }, { 400, 200 } },
        { { 1000, 800 }, { 1000, 800 } },
        { { 4000, 3000 }, { 1700, 1275 } },
        { { 3400, 1000 }, { 1700, 500 } },
        // Raised to 200×6000 first; the cap applies to that, so nothing exceeds 1700.
        { { 100, 3000 }, { 200.0 * 1700 / 6000, 1700 } },
    };
    for (const Case& c : cases) {
        const QSizeF out = model.properSizeFromSize(c.in);
        EXPECT_NEAR(out.width(), c.out.width(), 1e-6) << c.in.width() << "x" << c.in.height();
        EXPECT_NEAR(out.height(), c.out.height(), 1e-6) << c.in.width() << "x" << c.in.height();
        // The cap is the limit that holds in every case. The short side can end below 200, as in
        // the last case, where it comes to about 56.7.
        EXPECT_LE(std::max(out.width(), out.height()), model.maxSideLength());
    }
}

TEST_F(ZevDebugModelTest, EqualValuesNeitherWriteNorTell)
{
    QXZevDebugModel model;
    CountingObserver observer;
    model.addObserver(&observer);
    // Constructing the model has already stored the defaults. Removing them here makes a needless
    // write by the two setters below visible as an entry that came back.
    QXUserDefaults::standard().remove(QXZevDebugModel::StoreKey);
    model.setMinSideLength(200);
    model.setEnableLowRes(true);
    EXPECT_EQ(observer.calls, 0);
    EXPECT_FALSE(QXUserDefaults::standard().value(QXZevDebugModel::StoreKey).isValid());
    model.setMinSideLength(300);
    EXPECT_EQ(observer.calls, 1);
    EXPECT_DOUBLE_EQ(stored().value(QXZevDebugModel::MinSideLengthKey).toDouble(), 300);
    // Of the observed values only the minimum side differs from its default, so the reset adds a
    // single notice and the count goes from 1 to 2.
    model.resetToDefault();
    EXPECT_EQ(observer.calls, 2);
    EXPECT_DOUBLE_EQ(model.minSideLength(), 200);
}

TEST_F(ZevDebugModelTest, RestoreReadsValidEntriesAndReplacesOldOrDamagedOnes)
{
    // Starting from a fresh model's dictionary gives the map the current version, without which
    // the changed entries would be dropped on restore.
    QVariantMap good = QXZevDebugModel().storedDictionary();
    good.insert(QXZevDebugModel::MinSideLengthKey, 320.0);
    good.insert(QXZevDebugModel::EnableLowResKey, false);
    store(good);
    {
        QXZevDebugModel model;
        EXPECT_DOUBLE_EQ(model.minSideLength(), 320);
        EXPECT_FALSE(model.enableLowRes());
    }
    // An older version is replaced by the defaults.
    QVariantMap old = good;
    // 1.0 is below the current version of about 1.1, so the whole map is discarded, including its
    // valid minimum of 320.
    old.insert(QXZevDebugModel::VersionKey, 1.0);
    store(old);
    {
        QXZevDebugModel model;
        EXPECT_DOUBLE_EQ(model.minSideLength(), 200);
        EXPECT_TRUE(model.enableLowRes());
        EXPECT_DOUBLE_EQ(stored().value(QXZevDebugModel::VersionKey).toDouble(), QXZevDebugModel::CurrentVersion);
    }
    // Missing, non-numeric, zero and out-of-range entries fall back to their defaults.
    QVariantMap damaged = good;
    // Each damaged entry falls back by itself here; the version is still current, so this is not
    // the wholesale replacement tested above.
    damaged.remove(QXZevDebugModel::MaxSideLengthKey);
    damaged.insert(QXZevDebugModel::MinSideLengthKey, QStringLiteral("wide"));
    damaged.insert(QXZevDebugModel::LowResRetinaScaleKey, 0.0);
    damaged.insert(QXZevDebugModel::LowResNonRetinaScaleKey, 1e9);
    store(damaged);
    QXZevDebugModel model;
    EXPECT_DOUBLE_EQ(model.maxSideLength(), 1700);
    EXPECT_DOUBLE_EQ(model.minSideLength(), 200);
    EXPECT_DOUBLE_EQ(model.lowresRetinaScale(), QXZevDebugModel::DefaultLowResRetinaScale);
    EXPECT_DOUBLE_EQ(model.lowresNonRetinaScale(), QXZevDebugModel::DefaultLowResNonRetinaScale);
}

TEST_F(ZevDebugModelTest, WindowEditsTheModelThroughItsViewModel)
{
    auto owner = std::make_shared<QXZevDebugModel>();
    auto viewModel = std::make_shared<QXZevDebugViewModel>(owner, owner.get());
    QXZevDebugViewController controller;
    controller.loadViewIfNeeded();
    controller.setViewModel(viewModel);
    EXPECT_TRUE(controller.enableLowResButton()->isChecked());
    EXPECT_EQ(controller.maxSideLength()->text(), QStringLiteral("1700"));

    // click() toggles the box and emits its signal, so this also covers the connection. For the
    // text fields setText() does not count as finished editing, so their handlers are called
    // directly.
    controller.enableLowResButton()->click();
    EXPECT_FALSE(owner->enableLowRes());
    controller.minSideLengthField()->setText(QStringLiteral("250"));
    controller.onChangeMinSideLength();
    EXPECT_DOUBLE_EQ(owner->minSideLength(), 250);
    // A field without a number hands 0 on.
    controller.maxSideLength()->setText(QStringLiteral("abc"));
    controller.onChangeMaxSideLength();
    EXPECT_DOUBLE_EQ(owner->maxSideLength(), 0);
    // The reset must reach the controls as well as the model: the field still shows "abc" until
    // this call.
    controller.onResetToDefaults();
    EXPECT_EQ(controller.maxSideLength()->text(), QStringLiteral("1700"));
    EXPECT_TRUE(controller.enableLowResButton()->isChecked());
    EXPECT_TRUE(controller.lcpStatusLabel()->text() == QStringLiteral("LCP not found"));
}

TEST(DevelopSettingsManagerTest, ReadsShowDebugWindowOnceTheFileHoldsADictionary)
{
    QTemporaryDir dir;
    QXAssistant::setQxAppContainerPath(dir.path());
    QXDevelopSettingsManager manager;
    EXPECT_FALSE(manager.showDebugWindow());
    const QString path = QDir(dir.path()).filePath(QStringLiteral("settings.json"));
    // ASSERT_TRUE needs a function returning void, which this lambda is; a failure leaves the
    // lambda but not the test. The file is flushed and closed when it goes out of scope, before
    // the manager reads it.
    const auto write = [&](const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    // Valid JSON, but an array. The answer must not be held yet, or the dictionary written next
    // would go unnoticed.
    write("[true]");
    EXPECT_FALSE(manager.showDebugWindow());
    write("{\"ShowDebugWindow\": true}");
    EXPECT_TRUE(manager.showDebugWindow());
    write("{\"ShowDebugWindow\": false}");
    EXPECT_TRUE(manager.showDebugWindow()) << "held for the rest of the process";
    // The path is static and the temporary folder disappears with this test.
    QXAssistant::setQxAppContainerPath({});
}

class DebugWindowOnLoadTest : public documenttest::DocumentTest {
protected:
    void TearDown() override
    {
        QXZevDebugWindowController::sharedInstance().hide();
        // The shared manager holds its first answer from a valid file, so without this reset the
        // window would also appear in later tests.
        QXDevelopSettingsManager::sharedInstance().resetForTesting();
        QXAssistant::setQxAppContainerPath({});
        DocumentTest::TearDown();
    }
};

TEST_F(DebugWindowOnLoadTest, EveryLoadBringsTheWindowBoundToTheLoadedDocumentWhenTheSettingsAskForIt)
{
    QXAssistant::setQxAppContainerPath(container.path());
    // Drops an answer held from an earlier test. No second reset is needed below, since a missing
    // file leaves nothing held.
    QXDevelopSettingsManager::sharedInstance().resetForTesting();
    const auto first = openImage(writeJpeg("a.jpg", 120, 80));
    ASSERT_TRUE(waitForLoad(first));
    EXPECT_FALSE(QXZevDebugWindowController::sharedInstance().isVisible()) << "no settings file";

    QFile settings(QDir(container.path()).filePath(QXDevelopSettingsManager::SettingsFileName));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("{\"ShowDebugWindow\": true}");
    // Writes out the buffered text so that the manager, which opens the file separately, sees it
    // complete.
    settings.close();
    // Two loads are needed to show that the window moves on to the newest document instead of
    // staying bound to the first one.
    for (const char* name : { "b.jpg", "c.jpg" }) {
        const auto document = openImage(writeJpeg(name, 120, 80));
        ASSERT_TRUE(waitForLoad(document));
        EXPECT_TRUE(QXZevDebugWindowController::sharedInstance().isVisible()) << name;
        EXPECT_EQ(QXZevDebugWindowController::sharedInstance().mainModel(), document.get()) << name;
    }
}

} // namespace
