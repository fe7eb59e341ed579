// Free transform in the real window over the real processor: the configurator's pictures, sizes
// and order of finishing, a document without a layer to transform, the bar's fields under the
// lock, Done correcting, the angle bound, Cancel restoring layer and history, and Reset.
#include "tests/AppTools/TransformToolsTestSupport.h"

#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Tools/Transform/QXTransformConfigurator.h"
#include "QXCore/ImageProcessing/QXImageProcessorProtocol.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXEditableTextField.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXNotificationObserver.h"
#include "QXCore/ImageProcessing/QXImageProtocol.h"

#include <QTest>

#include <gtest/gtest.h>

using mainviewtest::waitForMode;
using transformtest::TransformToolsTest;

namespace {

// Gives null when the document has no current window or it is not a widget.
QWidget* windowOf(const std::shared_ptr<QXDocument>& document)
{
    return qobject_cast<QWidget*>(document->appState()->currentWindow.data());
}

} // namespace

// Both sizes keep the ratio and use 1700 for the longer side. The placeholder is only ever scaled
// down, so 1000 × 500 stays, while the mask is also scaled up: 1000 × 500 times 1.7 is 1700 × 850.
// An empty reference gives an empty size instead of a division by zero.
TEST(TransformConfiguratorSizes, PlaceholderAndMaskRequest)
{
    struct Case {
        QSizeF reference, placeholder, mask;
    } cases[] = {
        { { 1000, 500 }, { 1000, 500 }, { 1700, 850 } },
        { { 4000, 2000 }, { 1700, 850 }, { 1700, 850 } },
        { { 500, 3400 }, { 250, 1700 }, { 250, 1700 } },
        { { 333, 333 }, { 333, 333 }, { 1700, 1700 } },
        { { 0, 0 }, { 0, 0 }, { 0, 0 } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QXTransformConfigurator::placeholderSize(c.reference), c.placeholder) << c.reference.width();
        EXPECT_EQ(QXTransformConfigurator::maskRequestSize(c.reference), c.mask) << c.reference.width();
    }
}

// Enters the mode with an observer already in place and compares what it saw at the announcement
// with the order of finishing: step recorded, own history installed, progress gone, then the
// notification.
TEST_F(TransformToolsTest, ConfiguresFromTheRealProcessorInOrder)
{
    const auto document = openSettled(1000, 500);
    ASSERT_TRUE(document);
    const auto layer = addImageLayer(document, 300, 200);
    ASSERT_TRUE(layer);
    const auto processor = document->imageProcessor();
    // Taken before the mode is entered, because document->historyManager() answers with the mode's
    // history afterwards.
    const auto own = document->historyManager();
    EXPECT_EQ(QXTransformConfigurator::referenceSize(*processor), QSizeF(1000, 500));

    // What stands at the moment the configuration is announced.
    struct Seen {
        // The values checked below start as the opposite of what is expected, so they pass only if
        // the observer really ran and set them.
        bool announced = false, temporary = false, alternate = false, progress = true, inTransit = false;
        QString lastStep, firstStep;
    } seen;
    auto& settings = transformSettings(document);
    // Must exist before the mode is entered, since the notification is posted on the way in. The
    // state is copied inside the handler, as later steps may change it.
    QXNotificationObserver observer(QXTransformSettings::kQXTransformModeConfigurationDidFinish, &settings,
                                    [&](const QXNotification&) {
                                        seen.announced = true;
                                        seen.temporary = own->temporaryHistoryMode();
                                        // A level without a name becomes an empty string, which
                                        // then fails the comparison with the step name.
                                        seen.lastStep = own->unlocalizedActionNameOfLevel(own->currentLevelOfHistory()).value_or(QString());
                                        const auto alternate = document->alternateHistoryManager();
                                        seen.alternate = alternate && document->historyManager() == alternate;
                                        seen.firstStep = alternate ? alternate->firstHistoryStepName() : QString();
                                        seen.progress = QXProgress::isProgressActive(windowOf(document));
                                        seen.inTransit = document->appState()->currentMode() == QXModeTransit;
                                    });
    QXTransformModeViewController* bar = enterTransform(document);
    ASSERT_TRUE(bar);
    ASSERT_TRUE(seen.announced);
    EXPECT_TRUE(seen.temporary);
    EXPECT_EQ(seen.lastStep, QXTransformConfigurator::kApplyStepName);
    EXPECT_TRUE(seen.alternate) << "the mode's own history answers for the document";
    EXPECT_EQ(seen.firstStep, QXTransformConfigurator::kModeEnteredStepName);
    EXPECT_FALSE(seen.progress) << "\"Preparing...\" is gone before the announcement";

    EXPECT_EQ(settings.transformLayer(), layer) << "the active image layer";
    ASSERT_TRUE(settings.previewImage());
    ASSERT_TRUE(settings.backgroundImage());
    ASSERT_TRUE(settings.maskImage());
    ASSERT_TRUE(settings.previewProcessor());
    // The layer is 300 × 200, a ratio of 1.5, yet it reports the canvas's 1000 × 500, so the
    // stretch does not keep the layer's own ratio.
    EXPECT_NEAR(settings.size().width(), 1000, 1) << "stretched onto the canvas";
    EXPECT_NEAR(settings.size().height(), 500, 1);
    EXPECT_EQ(bar->textFieldWidth()->text(), QStringLiteral("1000"));
    auto* frame = frameOf(document);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());

    // With a crop the reference size is the crop's.
    QXTCropDescription crop;
    // Crop of 600 × 300 at (100, 50) within the same 1000 × 500 image; the offset must not enter
    // the reference size.
    crop.setImageSize({ 1000, 500 });
    crop.setCropRect({ 100, 50, 600, 300 });
    processor->setCropDescription(crop);
    EXPECT_EQ(QXTransformConfigurator::referenceSize(*processor), QSizeF(600, 300));
}

// Runs the configurator without the mode switch, so the wait for the image can be seen by itself:
// first silence with the progress showing, then the announcement once the file is read.
TEST_F(TransformToolsTest, WaitsForTheImageToLoad)
{
    const auto document = openSettled(400, 300);
    ASSERT_TRUE(document);
    // A processor still without its image stands in for the document's while the test drives
    // the configurator by hand.
    const auto loaded = document->imageProcessor();
    // The injector returns the processor by its protocol; the cast yields null if another class is
    // registered for it, which the assertion below catches.
    const auto empty = std::dynamic_pointer_cast<QXRavxProcessor>(
        QXInjectorService::shared().makeInstanceByProtocol<QXImageProcessorProtocol>(QVariantMap {}));
    ASSERT_TRUE(empty);
    ASSERT_FALSE(empty->isLoaded());
    document->setImageProcessor(empty);
    bool announced = false;
    QXNotificationObserver observer(QXTransformSettings::kQXTransformModeConfigurationDidFinish,
                                    &transformSettings(document), [&](const QXNotification&) { announced = true; });
    // Kept in a local until the end of the test, because it has to be alive when the image
    // arrives.
    auto configurator = std::make_shared<QXTransformConfigurator>();
    configurator->setMainModel(document);
    configurator->configure(nullptr);
    // Gives a premature announcement time to arrive, so that the negative check below means
    // something.
    testsupport::spinEventLoop(100);
    EXPECT_FALSE(announced);
    EXPECT_TRUE(QXProgress::isProgressActive(windowOf(document))) << "\"Preparing...\" stays up while waiting";

    bool read = false;
    // Loads the picture from the test's own folder into the processor that the configurator is
    // waiting on.
    empty->loadImageFromURL(QDir(folder.path()).filePath(QStringLiteral("image.jpg")),
                            [&](auto&&...) { read = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return announced; }, 15000));
    // The layer must come from the processor now set on the document, not from the one that was
    // there when it opened.
    EXPECT_EQ(transformSettings(document).transformLayer(), empty->getLastTextureLayer());
    EXPECT_FALSE(QXProgress::isProgressActive(windowOf(document)));
    // Put the document back as it was for the window's teardown.
    document->setAlternateHistoryManager(nullptr);
    // Comes after the alternate history is removed, since until then historyManager() would answer
    // with the alternate one. This way the call reaches the document's own history, where the
    // configurator opened the temporary mode.
    document->historyManager()->cancelTemporaryHistory();
    document->setImageProcessor(loaded);
    configurator.reset();
}

// Makes configuring fail by announcing a loaded image on a processor that has none, then checks
// that the mode switch falls back and leaves no trace in the window or the history.
TEST_F(TransformToolsTest, NoLayerToTransformStaysInThePreviousMode)
{
    const auto document = openSettled(400, 300);
    ASSERT_TRUE(document);
    const auto history = document->historyManager();
    // The number of steps before the attempt; it has to be the same at the end, so a failed entry
    // may not leave a step behind.
    const quint64 levels = history->levelsOfHistory();
    // A processor that announces its image without having one: no layer to transform.
    const auto loaded = document->imageProcessor();
    const auto empty = std::dynamic_pointer_cast<QXRavxProcessor>(
        QXInjectorService::shared().makeInstanceByProtocol<QXImageProcessorProtocol>(QVariantMap {}));
    ASSERT_TRUE(empty);
    document->setImageProcessor(empty);
    auto& state = *document->appState();
    // From here the state reports the transit mode until the switch succeeds or falls back, which
    // is what the wait below looks at.
    state.transitStartWithRelease(QXModeTransform);
    // The progress is the sign that the configurator has started and is waiting. A notification
    // posted earlier could find nobody listening.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QXProgress::isProgressActive(windowOf(document)); }, 5000));
    QXNotificationCenter::defaultCenter().post(QXRavxProcessor::kQXImageProcessorImageDidLoad, empty.get());
    ASSERT_TRUE(testsupport::waitUntil([&] { return state.currentMode() != QXModeTransit; }, 10000))
        << "the transit does not hang";
    EXPECT_EQ(state.currentMode(), QXModeHand);
    // Lets work queued by the fallback finish before the progress, overlay and bar are checked.
    testsupport::spinEventLoop(100);
    EXPECT_FALSE(QXProgress::isProgressActive(windowOf(document)));
    const auto* frame = frameOf(document);
    EXPECT_TRUE(!frame || !frame->isVisible()) << "no overlay";
    EXPECT_FALSE(document->alternateHistoryManager());
    EXPECT_FALSE(transformBar(document));
    // The document gets its loaded processor back before the last checks, so the window is whole
    // again when it is torn down.
    document->setImageProcessor(loaded);
    EXPECT_EQ(history->levelsOfHistory(), levels);
    EXPECT_FALSE(history->temporaryHistoryMode());
}

TEST_F(TransformToolsTest, BarFieldsUnderTheLockDoneAndTheAngle)
{
    const auto document = openSettled(600, 400);
    ASSERT_TRUE(document);
    ASSERT_TRUE(addImageLayer(document, 300, 200));
    QXTransformModeViewController* bar = enterTransform(document);
    ASSERT_TRUE(bar);
    auto& settings = transformSettings(document);
    // The user info of every parameter change the bar posts, in order. It is cleared before each
    // new group of checks, so that counts and last entries belong to that group.
    QList<QVariantMap> posted;
    QXNotificationObserver observer(QXTransformSettings::QXTransformVCDidChangeParam, &settings,
                                    [&](const QXNotification& n) { posted << n.userInfo; });

    // 3000 × 2000 locked: widths 2…99999, heights 1…66666; the ratio is taken at the lock.
    settings.setSize({ 3000, 2000 });
    EXPECT_EQ(bar->textFieldWidth()->text(), QStringLiteral("3000"));
    // The lock takes the ratio from the current size, 3000 / 2000 = 1.5, so the size has to be set
    // before the click.
    QTest::mouseClick(bar->lockButton(), Qt::LeftButton);
    ASSERT_TRUE(settings.isLocked());
    EXPECT_DOUBLE_EQ(settings.aspectRatio(), 1.5);
    // A height of 1 would mean a width of 1.5, so the smallest whole width is 2. At the other end
    // 99999 / 1.5 = 66666 caps the height, which keeps both fields within 1…99999 whichever one is
    // typed.
    EXPECT_EQ(bar->widthFormatter()->minimum(), 2);
    EXPECT_EQ(bar->widthFormatter()->maximum(), 99999);
    EXPECT_EQ(bar->heightFormatter()->minimum(), 1);
    EXPECT_EQ(bar->heightFormatter()->maximum(), 66666);
    // The size changes while the lock is on. The shape is now 2 : 3, so the width takes the
    // tighter upper limit and the height the raised lower one.
    settings.setSize({ 2000, 3000 });
    EXPECT_EQ(bar->widthFormatter()->maximum(), 66666) << "portrait: the limits swap";
    EXPECT_EQ(bar->heightFormatter()->minimum(), 2);
    // The same button unlocks, and both fields return to the full range of 1…99999.
    QTest::mouseClick(bar->lockButton(), Qt::LeftButton);
    EXPECT_FALSE(settings.isLocked());
    EXPECT_EQ(bar->widthFormatter()->maximum(), 99999);
    EXPECT_EQ(bar->heightFormatter()->minimum(), 1);

    // A typed width goes to the canvas, clamped.
    bar->textFieldWidth()->setText(QStringLiteral("123456"));
    // Setting the text in code is not an edit by the user, so the bar's handler is called by hand.
    bar->widthChanged();
    ASSERT_FALSE(posted.isEmpty());
    EXPECT_EQ(posted.last().value(QStringLiteral("width")).toLongLong(), 99999);

    // Return in the height field: validated, posted, and the field gives the keyboard up.
    posted.clear();
    bar->textFieldHeight()->setFocus();
    bar->textFieldHeight()->setText(QStringLiteral("250"));
    // This time the key press itself has to lead to the posting, with no handler called from the
    // test.
    QTest::keyClick(bar->textFieldHeight(), Qt::Key_Return);
    ASSERT_FALSE(posted.isEmpty());
    EXPECT_EQ(posted.last().value(QStringLiteral("height")).toLongLong(), 250);

    // Done with a width of 0: corrected, both posted, the mode stays, Done works again.
    posted.clear();
    bar->textFieldWidth()->setText(QStringLiteral("0"));
    QTest::mouseClick(bar->doneButton(), Qt::LeftButton);
    // Leaves time for a mode change to begin, so that finding the mode unchanged shows Done was
    // held back.
    testsupport::spinEventLoop(100);
    EXPECT_EQ(document->appState()->currentMode(), QXModeTransform);
    EXPECT_EQ(bar->textFieldWidth()->text(), QStringLiteral("1"));
    // One notification carries both dimensions, so the canvas gets the corrected pair together.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].value(QStringLiteral("width")).toLongLong(), 1);
    EXPECT_TRUE(posted[0].contains(QStringLiteral("height")));
    EXPECT_TRUE(bar->doneButton()->isEnabled());

    // The angle: the slider's 180 is posted as 179.99999; the popover opens at the settings' angle.
    posted.clear();
    bar->updateAngleWithValue(180);
    // -400 is cut off at the lower bound and not wrapped round to -40. Both bounds stay just short
    // of the half turn.
    bar->updateAngleWithValue(-400);
    ASSERT_EQ(posted.size(), 2);
    EXPECT_DOUBLE_EQ(posted[0].value(QStringLiteral("angle")).toDouble(), 179.99999);
    EXPECT_DOUBLE_EQ(posted[1].value(QStringLiteral("angle")).toDouble(), -179.99999);
    settings.setAngle(29.6);
    // The button shows whole degrees, while the settings keep 29.6.
    EXPECT_EQ(bar->angleValueBtn()->text(), QStringLiteral("30\u00B0"));
    bar->showAngleSlider(bar->angleValueBtn());
    ASSERT_TRUE(bar->angleSliderPopoverController());
    bar->fineTuneAngle(1);
    // The step of 1 is added to the exact 29.6 and not to the 30 on the button.
    EXPECT_DOUBLE_EQ(posted.last().value(QStringLiteral("angle")).toDouble(), 30.6);
    // The popover goes away through the event loop, so it is waited for; the check after it
    // reports a timeout.
    testsupport::waitUntil([&] { return !bar->angleSliderPopoverController(); }, 2000);
    EXPECT_FALSE(bar->angleSliderPopoverController()) << "the fine-tune field closes the popover";
}

// Records the layer and the history before entering, changes the layer by a resize and a move, and
// then compares everything after Cancel, including a redo step that entering the mode could have
// lost.
TEST_F(TransformToolsTest, CancelAfterDragsRestoresLayerAndHistory)
{
    const auto document = openSettled(600, 400);
    ASSERT_TRUE(document);
    const auto layer = addImageLayer(document, 300, 200);
    ASSERT_TRUE(layer);
    const auto processor = document->imageProcessor();
    const auto history = document->historyManager();
    // A redo step to keep: a layer made and undone.
    processor->createLayer();
    settle(document);
    history->undo();
    settle(document);
    // Making and undoing a layer can shift the active one. The mode works on the active image
    // layer, so it is set back explicitly.
    processor->setActiveLayer(layer);
    ASSERT_TRUE(history->canRedo());
    // Step names, level, transform and scale mode are copied before entering, so the later changes
    // to the layer and the history cannot touch them.
    const QStringList names = stepNames(*history);
    const quint64 level = history->currentLevelOfHistory();
    const auto before = layer->affineTransform();
    const quint64 scaleMode = layer->textureScaleMode();

    QXTransformModeViewController* bar = enterTransform(document);
    ASSERT_TRUE(bar);
    auto* frame = frameOf(document);
    ASSERT_TRUE(frame);
    // The handle's centre is in the frame's own coordinates; the frame's transform turns it into
    // the view point that the drag needs.
    const QPointF corner = frame->getAfffineTransform().map(frame->controlPointCenterForType(3));
    dragFrame(*frame, corner, corner - QPointF(80, 60));
    settle(document);

    // Read after the resize, because dragging one corner with the opposite one fixed has moved the
    // centre.
    const QPointF centre = frame->absoluteCenter();
    dragFrame(*frame, centre, centre + QPointF(30, 20));
    settle(document);
    ASSERT_TRUE(layer->affineTransform());
    EXPECT_NE(layer->affineTransform(), before) << "the drags moved the layer";
    // Inside the mode the document answers with the mode's history, so this is not the same object
    // as the one saved above.
    const auto own = document->historyManager();
    EXPECT_GE(own->levelsOfHistory(), 2u) << "each drag is a step of the mode's own history";

    QTest::mouseClick(bar->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand, 15000));
    settle(document);
    // Compares the objects: the document has to answer with its original history again, not with
    // one that merely has equal steps.
    EXPECT_EQ(document->historyManager(), history);
    EXPECT_EQ(stepNames(*history), names);
    EXPECT_EQ(history->currentLevelOfHistory(), level);
    EXPECT_TRUE(history->canRedo()) << "the redo step is back";
    // The layer is fetched from the processor again, since Cancel may restore it as another object
    // than the one held from before.
    const auto restored = processor->getLastTextureLayer();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->affineTransform(), before);
    EXPECT_EQ(restored->textureScaleMode(), scaleMode);
    EXPECT_TRUE(labels.contains(QStringLiteral("Cancel"))) << labels.join(QLatin1Char(',')).toStdString();
}

// Counts steps in the mode's own history: Reset records one only when it changes the layer, while
// a flip turns the stretch into an explicit transform and is recorded.
TEST_F(TransformToolsTest, ResetOnAStretchedLayerAddsNoStepFlipsDo)
{
    const auto document = openSettled(600, 400);
    ASSERT_TRUE(document);
    const auto layer = addImageLayer(document, 300, 200);
    ASSERT_TRUE(layer);
    // The test depends on the new layer starting stretched, scale mode 1; otherwise the first
    // Reset would have something to change.
    ASSERT_EQ(layer->textureScaleMode(), 1u);
    QXTransformModeViewController* bar = enterTransform(document);
    ASSERT_TRUE(bar);
    // Read after entering, so these are the mode's steps and not the document's.
    const auto own = document->historyManager();
    const quint64 levels = own->levelsOfHistory();
    QTest::mouseClick(bar->resetButton(), Qt::LeftButton);
    settle(document);
    EXPECT_EQ(own->levelsOfHistory(), levels) << "already stretched: nothing to record";

    QTest::mouseClick(bar->flipHorizontalButton(), Qt::LeftButton);
    settle(document);
    EXPECT_EQ(own->levelsOfHistory(), levels + 1);
    ASSERT_TRUE(layer->affineTransform());
    // The stretched layer mirrored in place: its image origin lands on the canvas's right edge.
    const QPointF origin = layer->affineTransform()->map(QPointF(0, 0));
    // The stretch doubles the 300-wide layer to 600, so the flip maps x to 600 - 2x: 0 goes to 600
    // and 300 goes to 0. The vertical position is untouched, so y stays 0.
    EXPECT_NEAR(origin.x(), 600, 1e-6);
    EXPECT_NEAR(origin.y(), 0, 1e-6);
    EXPECT_LT(transformSettings(document).size().width(), 601);

    QTest::mouseClick(bar->resetButton(), Qt::LeftButton);
    settle(document);
    EXPECT_EQ(layer->textureScaleMode(), 1u);
    // Reset appends a step instead of undoing the flip: one step for the flip and one for the
    // return to the stretch, so the flip can still be reached by undo.
    EXPECT_EQ(own->levelsOfHistory(), levels + 2) << "from a transform back to the stretch is a step";
}
