/*
 * Exercises the image wrapper around engine pixel data: orientation, tiling, colour space and bit
 * depth, clamping, mask previews and bitmap delivery through a handler. The tests make small
 * images of known values and compare sizes, single pixels or the returned pointer, where an equal
 * pointer means that no new object was made. The delivery test depends on order, since its first
 * request has to make the bitmap that the second one finds ready.
 */
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "ravx/processor/ImageLayer.h"

#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

// Gives a uniform grey image with an sRGB profile but an unspecified colour space, so the colour
// space checks below depend on the profile of the data.
std::shared_ptr<QXIPImage> engineImage(int w, int h, float value, bool clamp = false, quint64 depth = 16)
{
    auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { w, h }, ravx::PixelRGB<float> { value, value, value },
                                                     ravx::ColorProfileSRGB);
    return QXIPImage::imageWithImageData(data, QXImageColorSpaceUnspecified, depth, clamp);
}

TEST(QXIPImage, OrientationOneIsTheReceiverAndSixTurnsTheSize)
{
    const auto image = engineImage(300, 200, 0.5f);
    EXPECT_EQ(QXIPImage::imageByApplyingOrientation(image, 1), image);
    const auto turned = QXIPImage::imageByApplyingOrientation(image, 6);
    ASSERT_TRUE(turned);
    // Orientation 6 is a quarter turn, so 300 by 200 becomes 200 by 300, while the half turn of
    // orientation 3 keeps the size.
    EXPECT_EQ(turned->size(), QSizeF(200, 300));
    EXPECT_EQ(QXIPImage::imageByApplyingOrientation(image, 3)->size(), QSizeF(300, 200));
}

// The stored top-left pixel goes where the EXIF orientation shows it (6: top right, 8: bottom left).
TEST(QXIPImage, EachOrientationPutsTheStoredCornerWhereItIsShown)
{
    auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 3, 2 }, ravx::PixelRGB<float> { 0, 0, 0 },
                                                     ravx::ColorProfileSRGB);
    // One white pixel on black in an image that is not square makes turns and mirrorings
    // distinguishable.
    data->at(0, 0) = { 1, 1, 1 };
    const auto image = QXIPImage::imageWithImageData(data, QXImageColorSpaceUnspecified, 8, true);
    for (int o = 1; o <= 8; ++o) {
        const QImage turned = QXIPImage::imageByApplyingOrientation(image, quint64(o))->image();
        // The centre of the pixel is transformed, not its corner, so that cutting off the fraction
        // gives a valid index. For orientation 6 the centre goes to (1.5, 0.5), which is pixel (1,
        // 0) of the 2 by 3 result; the corner (0, 0) would land on x = 2, outside it.
        const ravx::_Point<float> corner = ravx::orientationTransform({ 3, 2 }, o).apply({ 0.5f, 0.5f });
        const QPoint at(int(corner.x), int(corner.y));
        for (int y = 0; y < turned.height(); ++y)
            for (int x = 0; x < turned.width(); ++x)
                EXPECT_EQ(qGray(turned.pixel(x, y)) > 128, QPoint(x, y) == at) << "orientation " << o << " at " << x << ", " << y;
    }
}

TEST(QXIPImage, TileOfTheWholeImageIsTheReceiver)
{
    const auto image = engineImage(40, 30, 0.5f);
    EXPECT_EQ(QXIPImage::tileForRect(image, QRectF(0, 0, 40, 30), QSizeF(40, 30)), image);
    const auto tile = QXIPImage::tileForRect(image, QRectF(10, 10, 20, 10), QSizeF(8, 4));
    ASSERT_NE(tile, image);
    EXPECT_EQ(tile->size(), QSizeF(8, 4));
}

TEST(QXIPImage, NoDataGivesNoObjectAndUnsupportedDepthNoImage)
{
    EXPECT_FALSE(QXIPImage::imageWithImageData(nullptr, QXImageColorSpaceSRGB, 16));
    const auto image = engineImage(4, 4, 0.5f, false, 16);
    // An unsupported depth gives a null bitmap and leaves the object usable, as the next line
    // shows with its own depth of 16.
    EXPECT_TRUE(image->imageWithColorspace(QXImageColorSpaceUnspecified, 32).isNull());
    EXPECT_FALSE(image->image().isNull());
    EXPECT_TRUE(image->colorProfileMatchesWithColorSpace(QXImageColorSpaceUnspecified));
    EXPECT_TRUE(image->colorProfileMatchesWithColorSpace(QXImageColorSpaceSRGB));
    EXPECT_FALSE(image->colorProfileMatchesWithColorSpace(QXImageColorSpaceP3));
}

TEST(QXIPImage, ClampedObjectReportsClampedData)
{
    const auto image = engineImage(2, 2, 1.7f, true, 8);
    // The input of 1.7 is already cut to 1.0 in the stored data, not just in the 8-bit bitmap,
    // where it reads 255.
    EXPECT_FLOAT_EQ(image->imageData()->at(1, 1).r, 1.0f);
    EXPECT_EQ(int(image->image().constBits()[0]), 255);
}

TEST(QXIPImage, MaskPreviewGivesUpItsDataOnceDrawn)
{
    auto mask = std::make_shared<ravx::MaskImage>(ravx::_Size<int> { 640, 480 }, 0.25f);
    const auto preview = QXIPImage::imageWithMaskData(mask, QSizeF(500, 500));
    EXPECT_TRUE(preview->isMask());
    // The size argument of 500 by 500 does not shrink the mask: the size is 640 by 480 before
    // drawing and in the drawn bitmap.
    EXPECT_EQ(preview->size(), QSizeF(640, 480));
    EXPECT_EQ(preview->image().size(), QSize(640, 480));
}

TEST(QXIPImage, GetImageHandsAReadyBitmapOverAtOnceAndMakesAMissingOneInTheBackground)
{
    const auto image = engineImage(6, 4, 0.5f);
    // The handler runs on another thread, so the promise carries both the result and the
    // synchronisation needed to read it here.
    std::promise<std::pair<QSize, QThread*>> made;
    image->getImage([&made](const QImage& bitmap) { made.set_value({ bitmap.size(), QThread::currentThread() }); });
    auto future = made.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto [size, thread] = future.get();
    EXPECT_EQ(size, QSize(6, 4));
    EXPECT_NE(thread, QThread::currentThread());

    // The bitmap now exists, so the handler runs inside the call on the calling thread. A plain
    // local is enough, and it can be checked without waiting.
    QThread* readyThread = nullptr;
    image->getImage([&readyThread](const QImage&) { readyThread = QThread::currentThread(); });
    EXPECT_EQ(readyThread, QThread::currentThread());
    image->getImage({}); // no handler: nothing to do
}

} // namespace
