#include "CanvasTestSupport.h"

#include "Classes/Canvas/ImageView/PreviewLayers/QXPreviewGLLayer.h"
#include "Classes/Canvas/ImageView/PreviewLayers/QXPreviewLayer.h"

#include "ravx/render/KernelSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class DraggingPreviewLayer : public QXPreviewLayer {
public:
    bool dragging = false;

protected:
    bool isMouseButtonDown() const override { return dragging; }
};

struct NearestWhenMagnified : QXPreviewLayerDelegate {
    bool magnified = false;
    bool previewLayerShoulApplyMagnificationFilterNearest(QXLayer&) override { return magnified; }
};

ravx::PixelRGB<float> grey(float v)
{
    return { v, v, v };
}

} // namespace

TEST(PreviewLayer, WholeImageDuringADragGoesToTheContentsAndTheNextTileRebuildsTheCache)
{
    DraggingPreviewLayer layer;
    layer.setBounds({ 0, 0, 4, 4 });
    layer.dragging = true;
    const auto whole = canvastest::solid(4, 4, Qt::red);
    layer.updateWithImage(whole, {});
    EXPECT_FALSE(layer.contents().isNull());
    EXPECT_FALSE(layer.hasCache());
    EXPECT_EQ(layer.currentImage(), whole);

    layer.dragging = false;
    // A tile in the bottom-left quarter (origin at the bottom): the cache's lower rows.
    layer.updateWithImage(canvastest::solid(2, 2, Qt::blue), { 0, 0, 2, 2 });
    ASSERT_TRUE(layer.hasCache());
    EXPECT_TRUE(layer.contents().isNull());
    EXPECT_EQ(layer.cache().pixelColor(0, 3), QColor(Qt::blue));
    EXPECT_EQ(layer.cache().pixelColor(1, 2), QColor(Qt::blue));
    EXPECT_EQ(layer.cache().pixelColor(0, 1), QColor(Qt::red));
    EXPECT_EQ(layer.cache().pixelColor(3, 3), QColor(Qt::red));
    // The tile cleared the whole image; a snapshot of the cache stands in for it.
    const auto snapshot = layer.currentImage();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->image().pixelColor(0, 3), QColor(Qt::blue));

    // A whole image out of a drag is drawn, not put into the contents; no image empties it.
    layer.updateWithImage(whole, {});
    EXPECT_TRUE(layer.contents().isNull());
    layer.updateWithImage(nullptr, {});
    EXPECT_FALSE(layer.currentImage());
}

TEST(PreviewLayer, TileWithoutAnyImageIsDropped)
{
    QXPreviewLayer layer;
    layer.updateWithImage(canvastest::solid(2, 2, Qt::blue), { 0, 0, 2, 2 });
    EXPECT_FALSE(layer.hasCache());
    EXPECT_FALSE(layer.currentImage());
}

TEST(PreviewLayer, DirtyRectOfATileFollowsTheBoundsToCacheRatio)
{
    struct Case {
        QRectF tile;
        QSizeF image;
        QRectF bounds;
        QRectF dirty;
    };
    for (const Case& c : { Case { { 10, 10, 20, 10 }, { 200, 100 }, { 5, 7, 200, 100 }, { 15, 17, 20, 10 } },
                           Case { { 10, 10, 20, 10 }, { 100, 50 }, { 0, 0, 200, 100 }, { 20, 20, 40, 20 } },
                           Case { { 0, 0, 50, 50 }, { 100, 100 }, { 0, 0, 50, 25 }, { 0, 0, 25, 12.5 } } })
        EXPECT_EQ(QXPreviewLayerProtocol::dirtyRectForTile(c.tile, c.image, c.bounds), c.dirty);
}

TEST(PreviewGLLayer, TileLyingPartlyOutsideChangesOnlyTheOverlap)
{
    QXPreviewGLLayer layer;
    layer.updateWithImage(canvastest::floatImage(10, 10, [](int, int) { return grey(0.1f); }), {});
    // A 4 × 4 tile at (8, 8) from the bottom: its two lower rows cover the image's top-right
    // corner, its upper rows lie above the image.
    layer.updateWithImage(canvastest::floatImage(4, 4, [](int x, int y) { return grey(0.5f + 0.01f * float(y * 4 + x)); }),
                          { 8, 8, 4, 4 });
    const auto pixels = layer.pixelData();
    ASSERT_TRUE(pixels);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool covered = x >= 8 && y < 2;
            // Tile row i lands on image row i − 2; rows 2 and 3 of the tile are the visible ones.
            const float expected = covered ? 0.5f + 0.01f * float((y + 2) * 4 + (x - 8)) : 0.1f;
            EXPECT_FLOAT_EQ(pixels->at(x, y).r, expected) << x << "," << y;
        }
    }
    // The image handed in is left as it was: tiles write into the layer's own copy.
    EXPECT_FLOAT_EQ(layer.image()->imageData()->at(9, 0).r, 0.1f);
}

TEST(PreviewGLLayer, TextureIsRefilledInPlaceAndRemadeForANewSize)
{
    QXPreviewGLLayer layer;
    EXPECT_EQ(layer.tex(), 0u);
    layer.updateWithImage(canvastest::floatImage(10, 10, [](int, int) { return grey(0.0f); }), {});
    layer.uploadTextureIfNeeded();
    const quint32 first = layer.tex();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(layer.oldWidth(), 10);

    layer.updateWithImage(canvastest::floatImage(2, 2, [](int, int) { return grey(1.0f); }), { 0, 0, 2, 2 });
    layer.uploadTextureIfNeeded();
    EXPECT_EQ(layer.tex(), first);
    EXPECT_EQ(layer.texture().pixelColor(0, 9), QColor(255, 255, 255)); // bottom-left, refilled
    EXPECT_EQ(layer.texture().pixelColor(0, 0), QColor(0, 0, 0));

    layer.updateWithImage(canvastest::floatImage(12, 10, [](int, int) { return grey(0.5f); }), {});
    layer.uploadTextureIfNeeded();
    EXPECT_NE(layer.tex(), first);
    EXPECT_EQ(layer.oldWidth(), 12);
    EXPECT_EQ(layer.texture().pixelColor(11, 0), QColor(127, 127, 127));
}

TEST(PreviewGLLayer, AChangedImageRedoesOnlyWhereItChanged)
{
    QXPreviewGLLayer layer;
    layer.setBounds({ 0, 0, 10, 10 });
    layer.updateWithImage(canvastest::floatImage(10, 10, [](int, int) { return grey(0.0f); }), {});
    layer.uploadTextureIfNeeded();
    const quint32 texture = layer.tex();
    // A brush step: the same picture but for rows 2…3 from the bottom, columns 4…6.
    const auto painted = [](int x, int y) { return grey(x >= 4 && x < 7 && y >= 6 && y < 8 ? 1.0f : 0.0f); };
    const auto next = canvastest::floatImage(10, 10, painted);
    layer.updateWithChangedImage(next, { 4, 2, 3, 2 });
    EXPECT_EQ(layer.image(), next);
    layer.uploadTextureIfNeeded();
    EXPECT_EQ(layer.tex(), texture) << "refilled in place";
    QXPreviewGLLayer whole;
    whole.updateWithImage(next, {});
    whole.uploadTextureIfNeeded();
    EXPECT_EQ(layer.texture(), whole.texture());
    // Outside the rectangle the texture is not redone: it keeps what it showed.
    layer.updateWithChangedImage(canvastest::floatImage(10, 10, [](int, int) { return grey(1.0f); }), { 0, 0, 1, 1 });
    layer.uploadTextureIfNeeded();
    EXPECT_EQ(layer.texture().pixelColor(0, 9), QColor(255, 255, 255));
    EXPECT_EQ(layer.texture().pixelColor(5, 5), QColor(0, 0, 0));
    // Another size is shown whole.
    layer.updateWithChangedImage(canvastest::floatImage(12, 10, [](int, int) { return grey(1.0f); }), { 0, 0, 1, 1 });
    layer.uploadTextureIfNeeded();
    EXPECT_EQ(layer.texture().pixelColor(5, 5), QColor(255, 255, 255));
}

// A render result that says it kept the shown one's pixels but for a part is converted and
// redrawn there only, and then shows what a whole conversion of it shows; one kept from pixels
// the layer does not hold as they are (another result, tiles merged into them, a clamped copy)
// is shown whole.
TEST(PreviewGLLayer, AResultKeptFromTheShownOneIsConvertedOnlyWhereItChanged)
{
    // Working-space pixels due for clamping, as the canvas's results come.
    const auto data = [](const std::function<float(int, int)>& value) {
        auto d = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 20, 12 }, ravx::ColorProfileWorking);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x)
                d->at(x, y) = { value(x, y), 0.5f * value(x, y), 0.2f };
        return d;
    };
    const auto base = data([](int x, int y) { return 0.05f * float(x + y) - 0.2f; });
    // Rows 3…6 from the top, columns 5…12, are changed; the changed picture keeps the rest.
    const QRect changed(5, 3, 8, 4);
    const auto next = data([&](int x, int y) { return changed.contains(x, y) ? 1.4f - 0.1f * float(x) : 0.05f * float(x + y) - 0.2f; });
    enum Held { Shown, Another, Tiled, ClampedCopy };
    struct Case {
        const char* name;
        Held held;
        bool partial;
    };
    const Case cases[] = {
        { "kept from the shown pixels", Shown, true },
        { "kept from another result", Another, false },
        { "a tile merged into the shown pixels", Tiled, false },
        { "the new result clamped into a copy", ClampedCopy, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QXPreviewGLLayer layer;
        layer.setBounds({ 0, 0, 20, 12 });
        layer.updateWithImage(QXIPImage::imageWithImageData(base, true), {});
        if (c.held == Tiled)
            layer.updateWithImage(canvastest::floatImage(1, 1, [](int, int) { return grey(0.3f); }), { 0, 0, 1, 1 });
        layer.uploadTextureIfNeeded();
        const QImage before = layer.texture();
        const auto image = QXIPImage::imageWithImageData(next, true);
        image->setKeptFrom(c.held == Another ? data([](int, int) { return 0.0f; }) : base, changed);
        if (c.held == ClampedCopy)
            image->clampIfNeeded();
        // Told the truth: the texture is what a whole conversion makes of the new pixels.
        layer.updateWithImage(image, {});
        EXPECT_EQ(layer.image(), image);
        layer.uploadTextureIfNeeded();
        QXPreviewGLLayer whole;
        whole.updateWithImage(image, {});
        whole.uploadTextureIfNeeded();
        EXPECT_EQ(layer.texture(), whole.texture());
        // Told of a smaller part than changed, only that part is redone (the rest kept as shown).
        QXPreviewGLLayer told;
        told.setBounds({ 0, 0, 20, 12 });
        told.updateWithImage(QXIPImage::imageWithImageData(base, true), {});
        told.uploadTextureIfNeeded();
        const auto narrow = QXIPImage::imageWithImageData(next, true);
        narrow->setKeptFrom(c.held == Another ? data([](int, int) { return 0.0f; }) : base, QRect(5, 3, 2, 1));
        if (c.held == ClampedCopy)
            narrow->clampIfNeeded();
        if (c.held == Tiled)
            told.updateWithImage(canvastest::floatImage(1, 1, [](int, int) { return grey(0.3f); }), { 0, 0, 1, 1 });
        told.updateWithImage(narrow, {});
        told.uploadTextureIfNeeded();
        EXPECT_EQ(told.texture().pixel(6, 3), whole.texture().pixel(6, 3));
        EXPECT_EQ(told.texture().pixel(10, 5) == before.pixel(10, 5), c.partial)
            << "outside the part told of: kept only on the partial road";
    }
}

TEST(PreviewGLLayer, WorkingSpacePixelsAreShownInSRGB)
{
    auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 2, 1 }, ravx::ColorProfileWorking);
    data->at(0, 0) = grey(0.18f); // linear mid grey
    data->at(1, 0) = grey(1.0f);
    QXPreviewGLLayer layer;
    layer.updateWithImage(QXIPImage::imageWithImageData(data), {});
    layer.uploadTextureIfNeeded();
    EXPECT_NEAR(layer.texture().pixelColor(0, 0).red(), 117, 2);
    EXPECT_GE(layer.texture().pixelColor(1, 0).green(), 254);
}

TEST(PreviewGLLayer, TextureAgreesWithTheCoreImagesForAnyWorkingColour)
{
    // In and out of the screen's gamut, above white, below black, NaN.
    const std::vector<ravx::PixelRGB<float>> colours {
        { 0.0f, 0.0f, 0.0f }, { 1e-4f, 2e-3f, 0.01f }, { 0.5f, 0.25f, 0.75f }, { 0.0f, 1.0f, 0.0f },
        { 1.0f, 0.0f, 0.0f }, { 2.5f, 1.2f, 0.1f },   { -0.2f, 0.4f, 0.9f },   { NAN, 0.5f, 0.5f },
    };
    auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { int(colours.size()), 1 }, ravx::ColorProfileWorking);
    for (size_t i = 0; i < colours.size(); ++i)
        data->at(int(i), 0) = colours[i];
    const auto image = QXIPImage::imageWithImageData(data);
    const QImage core = QXIPImage::imageWithImageData(data, QXImageColorSpaceSRGB, 8)->image();
    QXPreviewGLLayer layer;
    layer.updateWithImage(image, {});
    layer.uploadTextureIfNeeded();
    for (int x = 0; x < int(colours.size()); ++x) {
        const QColor a = layer.texture().pixelColor(x, 0), b = core.pixelColor(x, 0);
        if (x == 7) { // NaN: black in the texture, whatever the core makes of it
            EXPECT_EQ(a.red(), 0);
            continue;
        }
        EXPECT_NEAR(a.red(), b.red(), 1) << x;
        EXPECT_NEAR(a.green(), b.green(), 1) << x;
        EXPECT_NEAR(a.blue(), b.blue(), 1) << x;
    }
}

TEST(PreviewGLLayer, AResultDueForClampingIsShownClampedWithoutACopy)
{
    const std::vector<ravx::PixelRGB<float>> colours {
        { 0.5f, 0.25f, 0.75f }, { 2.5f, 1.2f, 0.1f }, { -0.2f, 0.4f, 0.9f }, { 1.0f, -3.0f, 7.0f },
    };
    for (const auto profile : { ravx::ColorProfileWorking, ravx::ColorProfileSRGB, ravx::ColorProfileAdobeRGB }) {
        auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { int(colours.size()), 1 }, profile);
        for (size_t i = 0; i < colours.size(); ++i)
            data->at(int(i), 0) = colours[i];
        auto clamped = data->copy(ravx::RectZero);
        clamped->clamp();
        QXPreviewGLLayer due, done;
        due.updateWithImage(QXIPImage::imageWithImageData(data, true), {});
        done.updateWithImage(QXIPImage::imageWithImageData(clamped), {});
        due.uploadTextureIfNeeded();
        done.uploadTextureIfNeeded();
        EXPECT_EQ(due.pixelData(), data) << "profile " << profile;
        for (int x = 0; x < int(colours.size()); ++x)
            EXPECT_EQ(due.texture().pixel(x, 0), done.texture().pixel(x, 0)) << "profile " << profile << ", " << x;
    }
}

// The screen conversion's eight-wide road gives the codes of the pixel-by-pixel one: rows of
// odd length (the rest of a row), values below black, above white and NaN, clamped or not.
TEST(PreviewGLLayer, BothRoadsOfTheScreenConversionGiveTheSameCodes)
{
    auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 45, 9 }, ravx::ColorProfileWorking);
    for (int y = 0; y < data->height(); ++y)
        for (int x = 0; x < data->width(); ++x) {
            const auto v = [&](float phase) { return -0.3f + 1.6f * (0.5f + 0.5f * std::sin(0.37f * float(x * 7 + y) + phase)); };
            data->at(x, y) = { v(0), v(2.1f), v(4.2f) };
        }
    data->at(9, 2) = { NAN, 0.5f, 2.0f };
    for (const bool clamp : { false, true }) {
        QXPreviewGLLayer wide, baseline;
        wide.updateWithImage(QXIPImage::imageWithImageData(data, clamp), {});
        wide.uploadTextureIfNeeded();
        ravx::kernels::setBaselineRoadsOnly(true);
        baseline.updateWithImage(QXIPImage::imageWithImageData(data, clamp), {});
        baseline.uploadTextureIfNeeded();
        ravx::kernels::setBaselineRoadsOnly(false);
        EXPECT_EQ(wide.texture(), baseline.texture()) << "clamp " << clamp;
    }
}

TEST(PreviewGLLayer, MagnificationFilterFollowsTheDelegateWhileTheBitmapLayerStaysNearest)
{
    NearestWhenMagnified delegate;
    QXPreviewGLLayer gl;
    gl.setPreviewDelegate(&delegate);
    delegate.magnified = true;
    gl.updateMagnificationFilter();
    EXPECT_EQ(gl.magnificationFilter(), QXLayer::Filter::Nearest);
    delegate.magnified = false;
    gl.updateMagnificationFilter();
    EXPECT_EQ(gl.magnificationFilter(), QXLayer::Filter::Linear);

    QXPreviewLayer bitmap;
    bitmap.setPreviewDelegate(&delegate);
    bitmap.updateMagnificationFilter();
    EXPECT_EQ(bitmap.magnificationFilter(), QXLayer::Filter::Nearest);
}
