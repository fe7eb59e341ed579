#include "LayerTestSupport.h"

#include "Platform/QXFileManager.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/HDR/QXHDRProcessor.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/Layers/QXLayerState.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A snapshot in the older HDR layout: a lens-correction layer inside the first sublayer and
// a group of fourteen filters as the second.
std::shared_ptr<QXLayerState> oldHDRSnapshot(qsizetype filters = 14)
{
    auto lens = std::make_shared<QXLayerState>();
    lens->setLayerIdentifier(QStringLiteral("LensCorrectionAdjustmentLayer"));
    auto first = std::make_shared<QXLayerState>();
    first->subLayersStates() = { lens };
    auto group = std::make_shared<QXLayerState>();
    for (qsizetype i = 0; i < filters; ++i)
        group->subLayersStates().append(std::make_shared<QXLayerState>());
    auto top = std::make_shared<QXLayerState>();
    top->subLayersStates() = { first, group };
    return top;
}

class QXLayerStateMigrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(container.isValid());
        qxfile::setContainerDirectory(container.path());
        layertest::useSourceResources();
        QXIPEffectsProvider::sharedEffectsProvider();
    }
    void TearDown() override { qxfile::setContainerDirectory(QString()); }
    // An image layer under a processor of the given kind.
    std::shared_ptr<QXIPLayer> imageLayerUnder(const std::shared_ptr<QXRavxProcessor>& processor)
    {
        auto layer = QXIPLayerFactory::imageLayer();
        layer->setParent(std::static_pointer_cast<QXParentProtocol>(processor));
        return layer;
    }
    QTemporaryDir container { testsupport::containerFolderTemplate() };
};

} // namespace

TEST_F(QXLayerStateMigrationTest, OnlyTheOldLayoutUnderTheHDRProcessorIsConverted)
{
    const auto hdr = QXRavxProcessor::create<QXHDRProcessor>();
    const auto plain = QXRavxProcessor::create();
    struct Case {
        const char* name;
        std::shared_ptr<QXRavxProcessor> processor;
        std::shared_ptr<QXLayerState> state;
        bool converted;
    };
    auto noLens = oldHDRSnapshot();
    noLens->subLayersStates().first()->subLayersStates().first()->setLayerIdentifier(QStringLiteral("ToneLayer"));
    const Case cases[] = {
        { "old layout under the HDR processor", hdr, oldHDRSnapshot(), true },
        { "old layout under another processor", plain, oldHDRSnapshot(), false },
        { "thirteen filters", hdr, oldHDRSnapshot(13), false },
        { "no lens-correction layer", hdr, noLens, false },
        { "an empty snapshot", hdr, std::make_shared<QXLayerState>(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layer = imageLayerUnder(c.processor);
        EXPECT_EQ(c.state->migrateForLayer(*layer), c.converted);
        // A converted layer no longer has the old shape: its snapshot is applied as it is.
        EXPECT_FALSE(QXLayerState::initWithLayer(*layer)->migrateForLayer(*layer));
    }
    // A plain layer is neither an image nor a first layer.
    const auto adjustment = QXIPLayerFactory::layerWithLayerType(0);
    adjustment->setParent(std::static_pointer_cast<QXParentProtocol>(hdr));
    EXPECT_FALSE(oldHDRSnapshot()->migrateForLayer(*adjustment));
    // Without a processor at all nothing is converted.
    EXPECT_FALSE(oldHDRSnapshot()->migrateForLayer(*QXIPLayerFactory::imageLayer()));
}
