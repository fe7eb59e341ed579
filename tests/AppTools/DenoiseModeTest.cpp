// Denoise mode in the real window: the working copy, the preset chosen by ISO, strength and
// amount steps in the mode's own history, cancel, apply under a crop, and a failing apply.
#include "tests/AppTools/DenoiseTestSupport.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Tools/Denoise/QXDenoiseStrengthMenuItem.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXSSliderView.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXPropertyList.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXImageReader.h"
#include "ravx/processor/ImageLayer.h"

#include <QFile>

#include <filesystem>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using denoisetest::DenoiseToolsTest;
using mainviewtest::waitForMode;

namespace {

// TMPDIR for the length of a test.
class TemporaryFolderOverride {
public:
    // The old value is saved by the initializer, before the body overwrites the variable.
    explicit TemporaryFolderOverride(const QString& path)
        : m_old(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", path.toLocal8Bit());
    }
    // qgetenv gives an empty array both for an unset and for an empty variable, so either one ends
    // up unset here.
    ~TemporaryFolderOverride()
    {
        if (m_old.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_old);
    }

private:
    QByteArray m_old;
};

// Skips menu entries that are not strength items. The pointer is borrowed from the menu, and
// callers dereference it without a check, so the name has to exist in the loaded list.
QXDenoiseStrengthMenuItem* menuItemNamed(QXDenoiseModeViewController& bar, const QString& name)
{
    for (const auto& item : bar.strengthMenu().items())
        if (auto* strength = dynamic_cast<QXDenoiseStrengthMenuItem*>(item.get()); strength && strength->preset()->name() == name)
            return strength;
    return nullptr;
}

} // namespace

TEST_F(DenoiseToolsTest, EntryTunesByISOAndStrengthAndAmountAreStepsOfTheModesHistory)
{
    const auto document = openNoisy(3200);
    ASSERT_TRUE(document);
    auto& state = *document->appState();
    // Fetched before the mode is entered: while the mode lasts, historyManager() hands out the
    // mode's own history instead.
    const auto ownHistory = document->historyManager();
    const quint64 ownLevel = ownHistory->currentLevelOfHistory();
    int changes = 0;
    qint64 postedIndex = -1;
    // Registered before entry, because the automatic choice by ISO already posts one change that
    // the test counts.
    QXNotificationObserver observer(QXDenoiseModeViewController::kQXDenoisePresetChangedNotification, &state,
                                    [&](const QXNotification& n) {
                                        ++changes;
                                        postedIndex = n.userInfo.value(QStringLiteral("index")).toLongLong();
                                    });

    QXDenoiseModeViewController* bar = enterDenoise(document);
    ASSERT_TRUE(bar);
    ASSERT_TRUE(state.workingProcessor());
    EXPECT_NE(state.workingProcessor(), document->imageProcessor());
    const auto alternate = document->alternateHistoryManager();
    ASSERT_TRUE(alternate);
    EXPECT_EQ(document->historyManager(), alternate);
    EXPECT_EQ(alternate->firstHistoryStepName(), QStringLiteral("Denoise mode entered"));
    EXPECT_TRUE(state.compareEnabled());
    ASSERT_TRUE(bar->selectedStrengthPreset());
    EXPECT_EQ(bar->selectedStrengthPreset()->name(), QStringLiteral("High")) << "ISO 3200";
    EXPECT_EQ(changes, 1);
    // The posted index is the preset's place in the strength list counted from zero: High is 3
    // here, and Low is 1 further down.
    EXPECT_EQ(postedIndex, 3);
    EXPECT_TRUE(bar->btnStrenthPresets()->text().startsWith(QStringLiteral("High")));
    // The parameter is fetched once and read again after the next preset, so the test also shows
    // that a preset change updates this same object, from 40 to 10.
    const auto parameter = state.denoiseSettings().denoiseEffectParameter();
    ASSERT_TRUE(parameter);
    EXPECT_EQ(parameter->value(), 40);
    const auto layer = state.denoiseSettings().denoiseLayer();
    ASSERT_TRUE(layer);
    const auto working = std::dynamic_pointer_cast<QXRavxProcessor>(state.workingProcessor());
    EXPECT_EQ(working->activeLayer(), layer);
    settle(document);
    // The base for the level arithmetic below: choosing Low gives tuned + 1, and the amount gives
    // tuned + 2.
    const quint64 tuned = alternate->currentLevelOfHistory();
    EXPECT_EQ(alternate->actionNameOfLevel(tuned), QStringLiteral("Strength: High"));

    // The selected preset again: no step, no announcement.
    bar->denoiseTypeDidChange(*menuItemNamed(*bar, QStringLiteral("High")));
    settle(document);
    EXPECT_EQ(alternate->currentLevelOfHistory(), tuned);
    EXPECT_EQ(changes, 1);

    bar->denoiseTypeDidChange(*menuItemNamed(*bar, QStringLiteral("Low")));
    settle(document);
    EXPECT_EQ(alternate->currentLevelOfHistory(), tuned + 1);
    EXPECT_EQ(alternate->actionNameOfLevel(tuned + 1), QStringLiteral("Strength: Low")) << "one step for one preset";
    EXPECT_EQ(parameter->value(), 10);
    EXPECT_EQ(postedIndex, 1);

    // The canvas hears of a new amount at once, not one coalescing interval later.
    int stateChanges = 0;
    // Observing starts after the preset change has settled, so its notifications stay out of the
    // count. The check below runs before the event loop turns again, which is why a delayed
    // notification would leave the count at 0.
    QXNotificationObserver stateObserver(QXRavxProcessor::kQXImageProcessorStateDidChange, working.get(),
                                         [&](const QXNotification&) { ++stateChanges; });
    bar->amountDidChange(45);
    EXPECT_EQ(stateChanges, 1);
    settle(document);
    EXPECT_EQ(alternate->currentLevelOfHistory(), tuned + 2);
    EXPECT_EQ(alternate->actionNameOfLevel(tuned + 2), QStringLiteral("Amount"));
    EXPECT_EQ(alternate->additionalInfoOfLevel(tuned + 2), QStringLiteral("45"));
    // The bar and the history text use percent, the layer a fraction: 45 becomes 0.45.
    EXPECT_DOUBLE_EQ(layer->amount(), 0.45);

    // Undo runs backwards through two steps. The first takes the amount of 45 away, so the slider
    // returns to 100; the second takes Low away, so High is selected again.
    alternate->undo();
    settle(document);
    EXPECT_DOUBLE_EQ(bar->sliderView()->value(), 100) << "the slider follows the undo";
    alternate->undo();
    settle(document);
    EXPECT_EQ(bar->selectedStrengthPreset()->name(), QStringLiteral("High"));
    EXPECT_EQ(ownHistory->currentLevelOfHistory(), ownLevel) << "the document's own history is untouched";

    // Cancel: back to hand mode, nothing added to the document.
    const auto layersBefore = document->imageProcessor()->layers().size();
    // Cancel drops the mode's history along with the working copy, so from here historyManager()
    // has to be the document's own again, at the level it had before entry.
    QTest::mouseClick(bar->btnCancel(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(state, QXModeHand, 15000));
    settle(document);
    EXPECT_FALSE(state.workingProcessor());
    EXPECT_FALSE(document->alternateHistoryManager());
    EXPECT_FALSE(state.compareEnabled());
    EXPECT_EQ(document->imageProcessor()->layers().size(), layersBefore);
    EXPECT_EQ(document->historyManager(), ownHistory);
    EXPECT_EQ(ownHistory->currentLevelOfHistory(), ownLevel);
}

// Drives a second bar, built by hand on a document already in the mode, so that the test controls
// each condition itself. Tuning must hold back while the presets panel shows, hold back again
// while an animation runs, and then happen as soon as both are over.
TEST_F(DenoiseToolsTest, TuningWaitsForBothPanelsHiddenAndTheirAnimationOver)
{
    const auto document = openNoisy(800);
    ASSERT_TRUE(document);
    ASSERT_TRUE(enterDenoise(document));
    auto& state = *document->appState();
    // Entering the mode has already tuned the settings, which belong to the document's state;
    // without this reset the new bar would find the work done.
    state.denoiseSettings().setTuned(false);

    QXDenoiseModeViewController bar;
    // Set before the bar gets its model, so that the panel is already in the way when the bar
    // first looks.
    state.setPresetsVisible(true);
    bar.setMainModel(std::static_pointer_cast<QXMainModelProtocol>(document));
    EXPECT_FALSE(bar.tuned()) << "the presets panel shows";
    state.setPresetsVisible(false);
    state.setAnimating(true);
    // The notification announces that the panel is hidden, yet the animation flag is still set, so
    // this event alone must not start the tuning.
    QXNotificationCenter::defaultCenter().post(QXDenoiseModeViewController::QXPresetsPanelDidChangeVisibilityNotification,
                                               document->documentObject());
    EXPECT_FALSE(bar.tuned()) << "a panel still moves";
    // No notification is posted this time: clearing the flag has to be enough for the bar to tune
    // itself.
    state.setAnimating(false);
    EXPECT_TRUE(bar.tuned());
    ASSERT_TRUE(bar.selectedStrengthPreset());
    EXPECT_EQ(bar.selectedStrengthPreset()->name(), QStringLiteral("Medium")) << "ISO 800";
}

// Undo brings back a parameter value, from which the selected preset is found again. With two
// presets of value 30, the later one in the list wins, even though the earlier one was picked.
TEST_F(DenoiseToolsTest, UndoShowsTheLaterOfTwoPresetsWithTheSameValue)
{
    // A copy of the shipped resources with a list of our own.
    std::filesystem::copy(originalResources.toStdString(), resources.path().toStdString(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    // Switched before the document is opened, so the bar built on entry reads the replaced list.
    QXBundle::appBundle().setResourcePath(resources.path());
    const QString list = QDir(resources.path()).filePath(QXDenoiseModeViewController::kPresetsResourceName);
    QFile::remove(list);
    // The entries carry no ISO keys. Missing bounds read as zero, and a range from 0 to 0 matches
    // no ISO, so the choice falls back to the first entry.
    const auto entry = [](const QString& name, qint64 value) {
        return QVariantMap { { QStringLiteral("Name"), name }, { QStringLiteral("discreteValue"), value },
                             { QStringLiteral("Effects"), QVariantList { QStringLiteral("RAVXDenoiseEffect"),
                                                                         QVariantMap { { QStringLiteral("Luminance"), double(value) } } } } };
    };
    ASSERT_TRUE(QXPropertyList::writeFile(
        list, QVariantList { entry(QStringLiteral("Low"), 10), entry(QStringLiteral("Soft"), 30), entry(QStringLiteral("Twin"), 30) }));
    const auto document = openNoisy(0);
    ASSERT_TRUE(document);
    QXDenoiseModeViewController* bar = enterDenoise(document);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->selectedStrengthPreset()->name(), QStringLiteral("Low")) << "no range matches: the first";
    settle(document);
    const auto history = document->historyManager();
    const quint64 start = history->currentLevelOfHistory();
    // Goes to 30 by way of Soft and away to 10 by way of Low, so that the undo below has a value
    // of 30 to return to. Each change must be one step, or the undo would land somewhere else.
    bar->denoiseTypeDidChange(*menuItemNamed(*bar, QStringLiteral("Soft")));
    settle(document);
    ASSERT_EQ(history->currentLevelOfHistory(), start + 1);
    bar->denoiseTypeDidChange(*menuItemNamed(*bar, QStringLiteral("Low")));
    settle(document);
    ASSERT_EQ(history->currentLevelOfHistory(), start + 2);
    history->undo();
    settle(document);
    EXPECT_EQ(history->currentLevelOfHistory(), start + 1);
    // Polled instead of read once, since the selection may follow the restored value a little
    // later than the history level does.
    EXPECT_TRUE(testsupport::waitUntil([&] { return bar->selectedStrengthPreset()->name() == QStringLiteral("Twin"); }, 10000))
        << bar->selectedStrengthPreset()->name().toStdString();
}

// Runs the whole apply on a cropped document and checks three results: the place of the new layer,
// the single step in the document's history, and the temporary folder being empty again.
TEST_F(DenoiseToolsTest, ApplyUnderACropAddsTheLayerAboveTheActiveOneAndLeavesNoFileBehind)
{
    QTemporaryDir temporary;
    // Declared after the folder, so it is destroyed first and TMPDIR is restored before the folder
    // it names is deleted.
    TemporaryFolderOverride override(temporary.path());
    const auto document = openNoisy(3200);
    ASSERT_TRUE(document);
    const auto processor = document->imageProcessor();
    QXTCropDescription crop = QXTCropDescription::descriptionForImageSize(processor->canvasSize());
    crop.setCropRect(QRectF(50, 40, 300, 200));
    processor->setCropDescription(crop);
    // Lets the crop finish before the history level and the layers are read, so that the crop does
    // not count as part of the apply.
    settle(document);
    const auto ownHistory = document->historyManager();
    const quint64 level = ownHistory->currentLevelOfHistory();
    const auto layersBefore = processor->layers();
    const auto active = std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer());
    // With no active picture layer the index is -1, which makes the expected place of the new
    // layer 0. With the active layer at 0, the new one is expected at 1.
    const qsizetype activeIndex = active ? processor->indexOfLayer(active) : -1;

    QXDenoiseModeViewController* bar = enterDenoise(document);
    ASSERT_TRUE(bar);
    auto& state = *document->appState();
    QTest::mouseClick(bar->btnDone(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(state, QXModeHand, 20000));
    settle(document);

    ASSERT_EQ(processor->layers().size(), layersBefore.size() + 1);
    const auto added = processor->layers().at(activeIndex + 1);
    EXPECT_EQ(added->name(), QStringLiteral("Denoise Layer"));
    EXPECT_EQ(processor->activeLayer(), added);
    EXPECT_EQ(added->textureScaleMode(), 1u) << "placed again over the cropped picture";
    // However many steps the mode's own history held, the document gains exactly one.
    EXPECT_EQ(ownHistory->currentLevelOfHistory(), level + 1);
    EXPECT_EQ(ownHistory->actionNameOfLevel(level + 1), QStringLiteral("Denoise: Apply"));
    // Registration must be on again after the apply, or later edits would leave no step to undo.
    EXPECT_FALSE(ownHistory->disableHistoryRegistration());
    EXPECT_FALSE(state.workingProcessor());
    EXPECT_FALSE(document->alternateHistoryManager());
    EXPECT_TRUE(QDir(temporary.path()).isEmpty()) << "the full-size TIFF and its folder are gone";
}

// The new layer takes the rendered pixels without reading its file back: they must be what the
// texture file the history keeps (and a saved project stores) gives when it is read.
TEST_F(DenoiseToolsTest, TheAppliedLayerHoldsThePixelsOfItsStoredTextureFile)
{
    const auto document = openNoisy(3200);
    ASSERT_TRUE(document);
    const auto processor = document->imageProcessor();
    const auto layersBefore = processor->layers().size();
    QXDenoiseModeViewController* bar = enterDenoise(document);
    ASSERT_TRUE(bar);
    QTest::mouseClick(bar->btnDone(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand, 20000));
    settle(document);
    ASSERT_EQ(processor->layers().size(), layersBefore + 1);

    const auto layer = std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer());
    ASSERT_TRUE(layer);
    const auto engine = std::dynamic_pointer_cast<ravx::ImageLayer>(layer->cppLayer());
    ASSERT_TRUE(engine && engine->getSourceImage());
    // Both images are read with the same arguments, here and for the file below, so that the
    // samples can be compared one to one.
    const auto held = engine->getSourceImage()->imageData(ravx::SizeZero, ravx::RectZero, false);
    // The layer knows its texture by a URL; the history translates that into the path of the file
    // it keeps. The result is empty when it holds no such file, hence the check before the
    // dereference.
    const std::optional<QString> stored = document->historyManager()->cachedPathForTextureWithPath(layer->textureURL());
    ASSERT_TRUE(stored && QFileInfo(*stored).isFile()) << "the texture file is kept by the history";
    const auto read = QXImageReader::sharedReader()->readImageWithPath(*stored, false);
    ASSERT_TRUE(read);
    const auto fromFile = read->imageData(ravx::SizeZero, ravx::RectZero, false);
    ASSERT_TRUE(held && fromFile);
    ASSERT_EQ(held->width(), fromFile->width());
    ASSERT_EQ(held->height(), fromFile->height());
    EXPECT_EQ(held->colorProfile(), fromFile->colorProfile());
    // The file holds 16 bits a sample: the layer's values are within one step of it.
    float worst = 0;
    // The sizes were asserted equal above, so one pair of indices serves both images. Red, green
    // and blue are compared, and the largest difference is kept; alpha is left out.
    for (int y = 0; y < held->height(); ++y)
        for (int x = 0; x < held->width(); ++x) {
            const auto a = held->row(y)[x], b = fromFile->row(y)[x];
            worst = std::max({ worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b) });
        }
    // One 16-bit step is 1/65535, about 0.0000153. The limit of one and a half steps accepts a
    // difference of one step plus float error, and rejects a difference of two.
    EXPECT_LE(worst, 1.5f / 65535.0f);
}

// Makes the apply fail at writing the picture and checks that the document is as it was before,
// with the mode and its working copy still there. A second apply must then succeed from that same
// state.
TEST_F(DenoiseToolsTest, AFailedApplyTakesTheStepBackAlertsAndStaysInTheMode)
{
    const auto document = openNoisy(3200);
    ASSERT_TRUE(document);
    const auto processor = document->imageProcessor();
    const auto ownHistory = document->historyManager();
    const quint64 level = ownHistory->currentLevelOfHistory();
    // The number of levels is kept beside the current level because they can differ: a step that
    // was only undone would give the old level back but stay behind for redo.
    const quint64 levels = ownHistory->levelsOfHistory();
    const auto layersBefore = processor->layers().size();
    QXDenoiseModeViewController* bar = enterDenoise(document);
    ASSERT_TRUE(bar);
    auto& state = *document->appState();
    const auto working = state.workingProcessor();

    QTemporaryDir temporary;
    bool alerted = false;
    {
        // A file where the temporary folder should be: the full-size picture has nowhere to go.
        const QString blocked = QDir(temporary.path()).filePath(QStringLiteral("not-a-folder"));
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        // TMPDIR now names a plain file, so no folder can be made beneath it. The override ends
        // with this block, which gives the second attempt a usable temporary folder.
        TemporaryFolderOverride override(blocked);
        QTest::mouseClick(bar->btnDone(), Qt::LeftButton);
        // The predicate tries to dismiss the alert on each poll and stores the outcome, so the
        // wait ends once an alert has been shown and closed.
        ASSERT_TRUE(testsupport::waitUntil([&] { return (alerted = mainviewtest::dismissAlert()); }, 20000));
    }
    ASSERT_TRUE(waitForMode(state, QXModeDenoise, 10000));
    settle(document);
    EXPECT_TRUE(alerted);
    // Compared by pointer: the mode must keep the same working copy, with the user's edits in it,
    // and not a fresh one.
    EXPECT_EQ(state.workingProcessor(), working) << "the working copy stays";
    EXPECT_TRUE(document->alternateHistoryManager());
    EXPECT_EQ(processor->layers().size(), layersBefore);
    EXPECT_EQ(ownHistory->currentLevelOfHistory(), level) << "no step without a layer";
    EXPECT_EQ(ownHistory->levelsOfHistory(), levels);
    EXPECT_FALSE(ownHistory->canRedo());
    EXPECT_FALSE(ownHistory->disableHistoryRegistration());

    // The user tries again, and now it works.
    QXDenoiseModeViewController* again = denoiseBar(document);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->btnDone()->isEnabled());
    QTest::mouseClick(again->btnDone(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(state, QXModeHand, 20000));
    settle(document);
    EXPECT_EQ(processor->layers().size(), layersBefore + 1);
    // The successful apply takes the very level that the failed one had to give back.
    EXPECT_EQ(ownHistory->actionNameOfLevel(level + 1), QStringLiteral("Denoise: Apply"));
}

// The compare's "before" half shows the working copy as it was, as bright as the "after" half.
TEST_F(DenoiseToolsTest, TheCompareBeforeHalfIsAsBrightAsTheWorkingCopy)
{
    const auto document = openNoisy(3200);
    ASSERT_TRUE(document);
    QXDenoiseModeViewController* bar = enterDenoise(document);
    ASSERT_TRUE(bar);
    settle(document);
    // Allows the views further time to paint, because the comparison below reads pixels from the
    // widgets and not from the processor.
    testsupport::spinEventLoop(500);
    auto* canvas = dynamic_cast<QXPreviewViewController*>(mainviewtest::mainViewOf(document)->previewHandler());
    ASSERT_TRUE(canvas);
    // What each view paints over the picture's frame (both views span the canvas).
    const QRect frame = QRectF(canvas->imageView()->widgetPointFromView(canvas->imageView()->frameForImageVisiblePart().bottomLeft()),
                               canvas->imageView()->frameForImageVisiblePart().size()).toAlignedRect().adjusted(4, 4, -4, -4);
    // Mean grey, from 0 to 255, of what a view paints inside the frame; the frame was drawn in by
    // 4 pixels a side to leave the picture's border out. An empty grab gives -1, which fails the
    // brightness check below instead of dividing by zero.
    const auto mean = [&](QXImageView* view) {
        const QImage image = view->viewport()->grab(frame).toImage().convertToFormat(QImage::Format_RGB32);
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qGray(image.pixel(x, y));
        return image.isNull() ? -1.0 : sum / (double(image.width()) * image.height());
    };
    // Checked first, because two black views would agree with each other and pass the comparison.
    EXPECT_GT(mean(canvas->imageView()), 40);
    // A tolerance of 6 grey levels out of 255 leaves room for the small changes that denoising
    // makes, while a half shown clearly darker or brighter fails.
    EXPECT_NEAR(mean(canvas->compareImageView()), mean(canvas->imageView()), 6)
        << "denoising keeps the mean; the before half must too";
}

// A click on the amount is a step at once; its state file is written by the working copy's
// queue, so the click never waits on the disk, and the state is readable meanwhile. A write
// that fails takes the step away again, while the new amount stays.
TEST_F(DenoiseToolsTest, AnAmountClickLeavesItsStateFileToTheProcessingQueue)
{
    const auto document = openNoisy(3200);
    ASSERT_TRUE(document);
    QXDenoiseModeViewController* bar = enterDenoise(document);
    ASSERT_TRUE(bar);
    settle(document);
    auto& state = *document->appState();
    const auto alternate = document->alternateHistoryManager();
    const auto working = std::dynamic_pointer_cast<QXRavxProcessor>(state.workingProcessor());
    ASSERT_TRUE(alternate && working);
    const auto layer = state.denoiseSettings().denoiseLayer();
    const QString folder = alternate->historyPath();
    // Each step's state lies in the history folder under the step's uuid.
    const auto stateFile = [&](const QString& uuid) { return QDir(folder).filePath(uuid + QStringLiteral(".state")); };

    const quint64 level = alternate->currentLevelOfHistory();
    // Suspending the queue holds the write back, which makes the moment between the click and its
    // file long enough to examine.
    working->imageProcessingQueue().setSuspended(true);
    bar->amountDidChange(45);
    // Checked without settling in between: the step must exist when the call returns.
    ASSERT_EQ(alternate->currentLevelOfHistory(), level + 1);
    // The newest step is the last entry, and its uuid leads to the state file.
    const QString uuid = alternate->historyDictsArray().last().uuid;
    EXPECT_FALSE(QFile::exists(stateFile(uuid))) << "the click wrote no file";
    // With no file yet, the state can only come from memory, so an undo in this interval would
    // still find it.
    EXPECT_TRUE(alternate->stateWithUUID(uuid, nullptr)) << "readable before its file is there";
    working->imageProcessingQueue().setSuspended(false);
    EXPECT_TRUE(testsupport::waitUntil([&] { return QFile::exists(stateFile(uuid)); }, 10000));
    settle(document);
    EXPECT_EQ(alternate->currentLevelOfHistory(), level + 1);

    // The next file cannot be written (a plain file stands where the folder was): the step
    // goes, the amount stays.
    const QString aside = folder + QStringLiteral(".aside");
    // Moving the folder aside and putting a plain file in its place makes any write below that
    // path fail, even for a user whom file permissions would not stop. The states already written
    // are kept in the moved folder.
    ASSERT_TRUE(QDir().rename(folder, aside));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    bar->amountDidChange(60);
    // The step appears at once, as before, and disappears only when the queued write has failed.
    // The level therefore goes to level + 2 and then back to level + 1, where the step for 45 is.
    EXPECT_EQ(alternate->currentLevelOfHistory(), level + 2);
    EXPECT_TRUE(testsupport::waitUntil([&] { return alternate->currentLevelOfHistory() == level + 1; }, 10000));
    // The real folder must be back before the undo below, which needs the states stored in it.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(aside, folder));
    // The entry is removed from the list, not merely stepped back over: there are again as many
    // entries as the current level says.
    EXPECT_EQ(alternate->historyDictsArray().size(), qsizetype(level + 1));
    // Layer and history now differ on purpose: the layer holds 0.6, while the newest step left is
    // the one for 45.
    EXPECT_DOUBLE_EQ(layer->amount(), 0.6);
    settle(document);

    // Undo goes back to the state the file holds.
    alternate->undo();
    settle(document);
    EXPECT_DOUBLE_EQ(bar->sliderView()->value(), 100);
}
