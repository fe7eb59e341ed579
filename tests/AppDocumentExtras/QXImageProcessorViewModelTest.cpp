/*
 * Checks a view model that mirrors a document's image processor: its active layer, filter count,
 * EXIF data and loading state. The fixture opens a small JPEG, waits for it to load and registers
 * a counting observer on the model. The tests then change the layer tree, call the model's setters
 * or post the processor's update notification, and compare both the model's values and the number
 * of callbacks.
 */
#include "Classes/Document/Periphery/QXDocumentPeripheryRegistration.h"
#include "Classes/Document/Periphery/QXImageProcessorViewModel.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "tests/AppDocument/DocumentTestSupport.h"
#include "tests/common/TestSupport.h"

namespace {

struct Recorder : QXToolbarModelObservingProtocol {
    int activeLayer = 0, filtersCount = 0, exif = 0, loading = 0;
    void didChangeActiveLayer(QXImageProcessorViewModel*) override { ++activeLayer; }
    void didChangeFiltersCount(QXImageProcessorViewModel*) override { ++filtersCount; }
    void didChangeExifInfo(QXImageProcessorViewModel*) override { ++exif; }
    void didChangeLoadingState(QXImageProcessorViewModel*) override { ++loading; }
};

class ImageProcessorViewModelTest : public documenttest::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        qxdocumentperiphery::registerPeripheryClasses();
        document = openImage(writeJpeg(QStringLiteral("a.jpg"), 120, 90));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an
        // unloaded document or a null model.
        ASSERT_TRUE(waitForLoad(document));
        model = document->imageProcessorWrapper();
        ASSERT_TRUE(model);
        // Registered after the load, so the counters start at zero for the exact numbers expected
        // in the tests.
        model->addObserver(&recorder);
    }
    std::shared_ptr<QXDocument> document;
    std::shared_ptr<QXImageProcessorViewModel> model;
    Recorder recorder;
};

TEST_F(ImageProcessorViewModelTest, FollowsTheDocumentsProcessorAndItsActiveLayer)
{
    const auto processor = document->imageProcessor();
    EXPECT_EQ(model->processor(), processor);
    EXPECT_EQ(model->activeLayer(), processor->activeLayer());
    EXPECT_EQ(model->exifInfo(), processor->exifInfo());

    // A filter added to the active layer changes the count; the layer itself stays.
    const auto active = std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer());
    ASSERT_TRUE(active);
    const quint64 before = model->filtersCount();
    active->addLayer(QXIPLayerFactory::layer());
    // Polled, so the check holds whether the count is updated at once or from the event loop.
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->filtersCount() == before + 1; }));
    EXPECT_EQ(recorder.filtersCount, 1);
    EXPECT_EQ(recorder.activeLayer, 0);
}

TEST_F(ImageProcessorViewModelTest, HiddenFiltersAreCountedButNotListed)
{
    const auto shown = QXIPLayerFactory::layer();
    const auto hidden = QXIPLayerFactory::layer();
    hidden->setHidden(true);
    model->setVisibleLayers({ shown, hidden });
    EXPECT_EQ(model->filtersCount(), 2u);
    ASSERT_EQ(model->visibleLayers().size(), 1);
    EXPECT_EQ(model->visibleLayers().front(), shown);
}

TEST_F(ImageProcessorViewModelTest, SameExifIsSilentAndUpdatesAlwaysSendTheLoadingState)
{
    model->setExifInfo(model->exifInfo());
    EXPECT_EQ(recorder.exif, 0);
    // An ISO speed set by hand makes the model differ from the processor, which lets the last part
    // show that an update overwrites it.
    QXExifInfo other;
    other.setIsoSpeed(3200);
    model->setExifInfo(other);
    EXPECT_EQ(recorder.exif, 1);

    const auto processor = document->imageProcessor();
    // Nothing changes between the two posts, yet both reach the observer: equal loading states are
    // not filtered out as equal EXIF is.
    QXNotificationCenter::defaultCenter().post(QXRavxProcessor::kQXImageProcessorDidUpdate, processor.get());
    QXNotificationCenter::defaultCenter().post(QXRavxProcessor::kQXImageProcessorDidUpdate, processor.get());
    EXPECT_EQ(recorder.loading, 2);
    EXPECT_EQ(model->exifInfo(), processor->exifInfo()) << "the update takes the processor's EXIF again";
    EXPECT_EQ(model->loadingState(), processor->loadedImageState());
}

} // namespace
