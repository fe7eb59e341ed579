// What crop mode and free transform show of the picture: sampled from its full resolution and in
// the colours the export has.
#include "tests/AppTools/TransformToolsTestSupport.h"

#include "Classes/Canvas/ImageView/Layers/QXOriginalImageLayer.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Service/Settings/QXTransformSettings.h"
#include "QXCore/ImageProcessing/QXImageProtocol.h"
#include "tests/ravx/fixtures/Fixtures.h"

#include <gtest/gtest.h>


namespace {

// The mean difference per channel of two pictures of one size (255 when the sizes differ).
double meanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

// Columns a pixel wide, alternately dark and light (any coarser sampling greys them out), opened
// in the real window, with the picture the export makes of it.
class ToolPictureTest : public transformtest::TransformToolsTest {
protected:
    std::shared_ptr<QXDocument> openColumns()
    {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("columns.jpg"));
        const bool written = fixtures::writeJpeg(path.toStdString(), 600, 400, [](int x, int) {
            const float v = x % 2 ? 0.8f : 0.2f;
            return ravx::PixelRGB<float> { v, v, v };
        });
        const auto document = written ? openFile(path) : nullptr;
        if (!document || !mainviewtest::waitForMode(*document->appState(), QXModeHand, 10000))
            return nullptr;
        exported = mainviewtest::exportedImage(document);
        return exported.size() == QSize(600, 400) ? document : nullptr;
    }

    QImage exported;
};

} // namespace

TEST_F(ToolPictureTest, CropModeShowsTheUncroppedPictureSharpAndInTheExportsColours)
{
    const auto document = openColumns();
    ASSERT_TRUE(document);
    ASSERT_TRUE(enterCrop(document));
    auto* view = mainviewtest::mainViewOf(document)->window()->findChild<QXImageView*>();
    ASSERT_TRUE(view);
    const auto shown = [&] { return view->originalImageLayer().contents(); };
    testsupport::waitUntil([&] { return meanDifference(shown(), exported) < 4; }, 10000);
    EXPECT_EQ(shown().size(), exported.size());
    EXPECT_LT(meanDifference(shown(), exported), 4);
}

TEST_F(ToolPictureTest, FreeTransformShowsThePictureSharpAndInTheExportsColours)
{
    const auto document = openColumns();
    ASSERT_TRUE(document);
    ASSERT_TRUE(enterTransform(document));
    // The picture the frame moves is the layer's own, drawn over what lies below it.
    const auto preview = document->appState()->transformSettings().previewImage();
    ASSERT_TRUE(preview);
    EXPECT_LT(meanDifference(QXLayer::inDisplaySpace(preview->image()), exported), 4);
}
