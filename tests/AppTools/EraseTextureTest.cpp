// The erase tool on a textured picture, through its own road: a lamp on a brick wall painted
// over with the tool's brush on the canvas and erased. The lamp goes entirely, the fill carries
// the bricks' texture, and nothing outside the painted area and a thin blending edge changes.
#include "tests/AppTools/RetouchTestSupport.h"

#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "ravx/processor/BaseLayer.h"

#include <gtest/gtest.h>

#include <cstdio>

using mainviewtest::waitForMode;

namespace {

constexpr int kWidth = 400, kHeight = 300;

// Bricks 36 × 14 with 3-pixel mortar joints, every other course offset by half a brick, each
// brick its own shade with a fine grain; a lamp (a dark blue-grey plate under a pale yellow
// globe) in the middle.
ravx::PixelRGB<float> brickWall(int x, int y)
{
    const int course = y / 17, shifted = x + (course % 2) * 18;
    const int brick = shifted / 39;
    if (y % 17 >= 14 || shifted % 39 >= 36)
        return { 0.74f, 0.72f, 0.68f };
    const float shade = 0.85f + 0.15f * float((course * 7 + brick * 13) % 5) / 4.0f;
    const float grain = 0.04f * std::sin(float(x) * 1.7f + float(y) * 0.9f) * std::sin(float(y) * 2.3f);
    return { shade * 0.62f + grain, shade * 0.27f + grain, shade * 0.2f + grain };
}

bool isLampArea(int x, int y)
{
    const int dx = x - 200, dy = y - 128;
    return (x >= 190 && x <= 210 && y >= 128 && y <= 186) || dx * dx + dy * dy <= 15 * 15;
}

ravx::PixelRGB<float> lampOnBricks(int x, int y)
{
    if (!isLampArea(x, y))
        return brickWall(x, y);
    if (y < 136)
        return { 1.0f, 0.97f, 0.72f };
    return { 0.14f, 0.17f, 0.27f };
}

// The lamp's colours, which no brick or joint has: blue above red, or a bright yellow-white.
bool looksLikeLamp(const QColor& c)
{
    return c.blue() > c.red() + 8 || (c.red() > 235 && c.green() > 225);
}

int luminance(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y));
}

// Mean |∂x| + |∂y| of the luminance over the pixels `inside` picks.
template <class Pick> double gradientEnergy(const QImage& image, Pick inside)
{
    double sum = 0;
    int count = 0;
    for (int y = 1; y < image.height() - 1; ++y)
        for (int x = 1; x < image.width() - 1; ++x)
            if (inside(x, y)) {
                sum += std::abs(luminance(image, x + 1, y) - luminance(image, x, y))
                    + std::abs(luminance(image, x, y + 1) - luminance(image, x, y));
                ++count;
            }
    return count ? sum / count : 0;
}

template <class Pick> double meanLuminance(const QImage& image, Pick inside)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (inside(x, y)) {
                sum += luminance(image, x, y);
                ++count;
            }
    return count ? sum / count : 0;
}

class EraseTextureTest : public retouchtest::RetouchToolsTest { };

} // namespace

TEST_F(EraseTextureTest, ALampOnBricksIsGoneAndTheFillIsBrickedLikeItsSurround)
{
    const auto document = openPicture(kWidth, kHeight, lampOnBricks);
    ASSERT_TRUE(document);
    const QImage source = mainviewtest::exportedImage(document);
    ASSERT_EQ(source.size(), QSize(kWidth, kHeight));

    // Brushed down the lamp, from above the globe to below the plate, on the canvas.
    std::vector<QPointF> stroke;
    for (int y = 110; y <= 188; y += 2)
        stroke.emplace_back(200, y);
    auto* eraseBar = eraseStroke(document, 40, stroke, kHeight);
    ASSERT_TRUE(eraseBar);
    auto& state = *document->appState();
    const auto working = std::dynamic_pointer_cast<QXRavxProcessor>(state.workingProcessor());
    ASSERT_TRUE(working && working->editedLayer() && working->editedLayer()->cppLayer());
    const auto painted = working->editedLayer()->cppLayer()->mask();
    ASSERT_TRUE(painted);
    ASSERT_EQ(painted->width(), kWidth);
    ASSERT_EQ(painted->height(), kHeight);
    const auto isPainted = [&](int x, int y) { return painted->at(x, y) > 0.5f; };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_TRUE(!isLampArea(x, y) || isPainted(x, y)) << "the stroke covers the lamp at " << x << ", " << y;

    QTest::mouseClick(eraseBar->runButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return working->layers().size() == 3; }, 20000));
    settle(document);
    QTest::mouseClick(eraseBar->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(state, QXModeHand, 15000));
    settle(document);
    const QImage erased = mainviewtest::exportedImage(document);
    ASSERT_EQ(erased.size(), source.size());
    erased.save(mainviewtest::screenshotPath(QStringLiteral("erase-bricks-after.png")));
    source.save(mainviewtest::screenshotPath(QStringLiteral("erase-bricks-before.png")));

    // How far each pixel lies from the painted area, in whole pixels (chessboard distance, two passes).
    std::vector<int> distances(size_t(kWidth * kHeight), kWidth + kHeight);
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const int at = pass == 0 ? i : kWidth * kHeight - 1 - i, x = at % kWidth, y = at / kWidth;
            int& d = distances[size_t(at)];
            if (painted->at(x, y) > 0.0f)
                d = 0;
            const int step = pass == 0 ? -1 : 1;
            for (const auto& [dx, dy] : { std::pair { step, 0 }, { -1, step }, { 0, step }, { 1, step } })
                if (x + dx >= 0 && x + dx < kWidth && y + dy >= 0 && y + dy < kHeight)
                    d = std::min(d, distances[size_t((y + dy) * kWidth + x + dx)] + 1);
        }
    const auto distance = [&](int x, int y) { return distances[size_t(y * kWidth + x)]; };
    constexpr int kMargin = 2; // the soft edge the fill is blended over
    int lampLeft = 0, changedOutside = 0, worstOutside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (looksLikeLamp(erased.pixelColor(x, y)))
                ++lampLeft;
            if (distance(x, y) <= kMargin)
                continue;
            const int d = channelDistance(erased.pixelColor(x, y), source.pixelColor(x, y));
            worstOutside = std::max(worstOutside, d);
            changedOutside += d > 2;
        }
    const auto ring = [&](int x, int y) {
        const int d = distance(x, y);
        return d > kMargin + 2 && d <= kMargin + 30;
    };
    const double surround = gradientEnergy(source, ring);
    const double fill = gradientEnergy(erased, isPainted);
    // Its brightness too: a fill lighter or darker than the wall shows as a patch.
    const double fillMean = meanLuminance(erased, isPainted), surroundMean = meanLuminance(source, ring);
    std::printf("lamp pixels left %d; fill gradient energy %.2f, surround %.2f (ratio %.2f); mean luminance %.1f, "
                "surround %.1f; changed outside %d (worst %d)\n",
                lampLeft, fill, surround, fill / surround, fillMean, surroundMean, changedOutside, worstOutside);
    EXPECT_NEAR(fillMean, surroundMean, 4.0);
    EXPECT_EQ(lampLeft, 0);
    EXPECT_GT(fill, 0.5 * surround) << "the fill is flat where the wall is bricked";
    EXPECT_LT(fill, 2.0 * surround);
    EXPECT_EQ(changedOutside, 0) << "pixels beyond the painted area and its edge changed (worst by " << worstOutside << ")";
}
