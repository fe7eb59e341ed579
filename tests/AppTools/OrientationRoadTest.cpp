// Pictures that are stored turned or mirrored, through the real window: for each of the eight
// EXIF orientations the same upright picture is stored turned, and either the file's orientation
// tag or the document's own orientation (as Rotate and Flip set it) turns it upright again. It is
// opened, cropped, given image layers, cloned on, erased, denoised and exported. Every case must
// come out the same: the canvas and the export upright, the crop and the strokes where they were
// drawn.
#include "tests/AppTools/RetouchTestSupport.h"

#include "Classes/Layers/QXLayerMenuController.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Classes/Service/Settings/QXCropModeSettings.h"
#include "Classes/Tools/Crop/QXCropModeViewController.h"
#include "Classes/Tools/Denoise/QXDenoiseModeViewController.h"
#include "Classes/Tools/Clone/QXCloneAndStampView.h"
#include "Classes/Tools/Clone/QXCloneModeViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "QXCore/ImageProcessing/Clone/QXCloneAndStampProcessorProtocol.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QImageReader>

#include <gtest/gtest.h>

using mainviewtest::waitForMode;

namespace {

// The picture as it is meant to be seen, rows from the top.
constexpr int kWidth = 240, kHeight = 160;
const QRect kRed(20, 20, 40, 40), kBlue(180, 100, 40, 40);
const QPoint kBlob(150, 50);
// The crop, in upright pixels from the top left.
const QRect kCrop(10, 10, 200, 130);

ravx::PixelRGB<float> upright(int u, int v)
{
    if (kRed.contains(u, v))
        return { 0.9f, 0.1f, 0.1f };
    if (kBlue.contains(u, v))
        return { 0.1f, 0.1f, 0.9f };
    const int dx = u - kBlob.x(), dy = v - kBlob.y();
    if (dx * dx + dy * dy <= 64)
        return { 0.03f, 0.03f, 0.03f };
    return { 0.5f, 0.5f, 0.5f };
}

// The stored pixel (x, y) of a picture stored `sw` × `sh` is shown at this upright point.
QPoint shownAt(int orientation, int x, int y, int sw, int sh)
{
    switch (orientation) {
    case 2: return { sw - 1 - x, y };
    case 3: return { sw - 1 - x, sh - 1 - y };
    case 4: return { x, sh - 1 - y };
    case 5: return { y, x };
    case 6: return { sh - 1 - y, x };
    case 7: return { sh - 1 - y, sw - 1 - x };
    case 8: return { y, sw - 1 - x };
    default: return { x, y };
    }
}

// Where an upright point of a picture `upright` in size lies in the picture as stored; the
// inverse of the turn above, for points between pixels.
QPointF storedPoint(int orientation, QPointF p, QSizeF upright)
{
    const double w = upright.width(), h = upright.height();
    switch (orientation) {
    case 2: return { w - p.x(), p.y() };
    case 3: return { w - p.x(), h - p.y() };
    case 4: return { p.x(), h - p.y() };
    case 5: return { p.y(), p.x() };
    case 6: return { p.y(), w - p.x() };
    case 7: return { h - p.y(), w - p.x() };
    case 8: return { h - p.y(), p.x() };
    default: return p;
    }
}

QRectF storedRect(int orientation, const QRectF& r, QSizeF upright)
{
    return QRectF(storedPoint(orientation, r.topLeft(), upright), storedPoint(orientation, r.bottomRight(), upright)).normalized();
}

QSizeF storedSize(int orientation, QSizeF upright)
{
    return orientation >= 5 ? upright.transposed() : upright;
}

// Filled: what an erase leaves, a light fill taken from around (its tint varies with the fill).
enum class Colour { Red, Blue, Grey, Dark, Filled };

::testing::AssertionResult looksLike(const QColor& c, Colour expected)
{
    const int r = c.red(), g = c.green(), b = c.blue();
    bool ok = false;
    switch (expected) {
    case Colour::Red: ok = r > 170 && g < 90 && b < 90; break;
    case Colour::Blue: ok = b > 170 && r < 90 && g < 90; break;
    case Colour::Grey: ok = std::abs(r - g) < 25 && std::abs(g - b) < 25 && g > 90 && g < 210; break;
    case Colour::Dark: ok = r < 40 && g < 40 && b < 40; break;
    case Colour::Filled: ok = std::min({ r, g, b }) > 70; break;
    }
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "found (" << r << ", " << g << ", " << b << ")";
}

// The checks of one picture: points (in its own pixels, rows from the top) and what shows there.
struct Probe {
    QPoint at;
    Colour colour;
    const char* what;
};

// A picture that misses a probe is kept beside the screenshots, to look at.
void expectPicture(const QImage& image, QSize size, std::initializer_list<Probe> probes, const char* stage)
{
    SCOPED_TRACE(stage);
    const QString name = QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name());
    const QString file = mainviewtest::screenshotPath(
        QStringLiteral("orientation-%1-%2.png").arg(name.section(u'/', -1), QString::fromLatin1(stage).replace(u' ', u'-')));
    EXPECT_EQ(image.size(), size);
    bool missed = image.size() != size;
    for (const Probe& p : probes) {
        const auto result = looksLike(image.pixelColor(p.at), p.colour);
        EXPECT_TRUE(result) << p.what << " at " << p.at.x() << ", " << p.at.y();
        missed = missed || !result;
    }
    if (missed)
        image.save(file);
}

// How the stored picture is turned upright: by the file's tag or by the document.
enum class TurnedBy { Tag, Document };

struct Road {
    int orientation;
    TurnedBy by;
};

class OrientationRoadTest : public retouchtest::RetouchToolsTest, public ::testing::WithParamInterface<Road> {
protected:
    std::shared_ptr<QXDocument> openTurnedPicture(const Road& road)
    {
        const int o = road.orientation;
        const bool turned = o >= 5;
        const int sw = turned ? kHeight : kWidth, sh = turned ? kWidth : kHeight;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("phone-%1.jpg").arg(o));
        fixtures::Exif exif;
        if (road.by == TurnedBy::Tag)
            exif.orientation = o;
        if (!fixtures::writeJpeg(path.toStdString(), sw, sh, [=](int x, int y) {
                const QPoint p = shownAt(o, x, y, sw, sh);
                return upright(p.x(), p.y());
            }, exif))
            return nullptr;
        const auto document = openFile(path);
        if (!document || !settled(document))
            return nullptr;
        if (road.by == TurnedBy::Document) {
            document->imageProcessor()->setOrientation(quint64(o));
            settle(document);
        }
        return document;
    }

    static void waitForProgress(const std::shared_ptr<QXDocument>& document)
    {
        testsupport::spinEventLoop(50);
        testsupport::waitUntil([&] { return !QXProgress::isProgressActive(mainviewtest::mainViewOf(document)->window()); }, 20000);
        settle(document);
    }

    // The canvas as shown, sampled at a point of the uncropped upright picture.
    static QColor canvasColourAt(QXImageView* view, const QImage& shown, QPointF pixel)
    {
        const QRectF frame = view->frameForImageVisiblePart();
        const QPointF viewPoint(frame.left() + frame.width() * pixel.x() / kWidth,
                                frame.top() + frame.height() * (kHeight - pixel.y()) / kHeight);
        return shown.pixelColor(view->widgetPointFromView(viewPoint).toPoint());
    }
};

} // namespace

TEST_P(OrientationRoadTest, ThePictureStaysUprightAndEditsLandWhereTheyWereMade)
{
    const Road road = GetParam();
    const auto document = openTurnedPicture(road);
    ASSERT_TRUE(document);
    const auto processor = document->imageProcessor();
    const auto history = document->historyManager();

    // The document works on the picture as it holds it: turned by the document, that is the
    // stored picture; the tools draw on it through the canvas's turn.
    const int held = road.by == TurnedBy::Document ? road.orientation : 1;

    // Opened upright, on the canvas and in the export.
    expectPicture(mainviewtest::exportedImage(document), QSize(kWidth, kHeight),
                  { { kRed.center(), Colour::Red, "red corner" }, { kBlue.center(), Colour::Blue, "blue corner" },
                    { kBlob, Colour::Dark, "blob" }, { QPoint(120, 140), Colour::Grey, "background" } },
                  "opened");
    QXImageView* view = preview(document)->imageView();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !view->frameForImageVisiblePart().isEmpty(); }, 5000));
    {
        const QImage shown = view->viewport()->grab().toImage();
        EXPECT_TRUE(looksLike(canvasColourAt(view, shown, kRed.center()), Colour::Red)) << "canvas, red corner";
        EXPECT_TRUE(looksLike(canvasColourAt(view, shown, kBlue.center()), Colour::Blue)) << "canvas, blue corner";
        EXPECT_TRUE(looksLike(canvasColourAt(view, shown, QPointF(kBlue.center().x(), kRed.center().y())), Colour::Grey))
            << "canvas, top right";
    }

    // Cropped in the crop tool, as its overlay reports a rectangle drawn on the canvas: in the
    // held picture's pixels, counted from its bottom.
    ASSERT_TRUE(enterMode(document, QXModeCrop));
    auto* cropBar = bar<QXCropModeViewController>(document);
    ASSERT_TRUE(cropBar);
    auto& cropSettings = document->appState()->cropModeSettings();
    ASSERT_TRUE(cropSettings.cropDescription());
    QXTCropDescription crop = *cropSettings.cropDescription();
    const QSizeF heldSize = storedSize(held, QSizeF(kWidth, kHeight));
    EXPECT_EQ(crop.imageSize(), heldSize);
    const QRectF drawn = storedRect(held, QRectF(kCrop), QSizeF(kWidth, kHeight));
    crop.setCropRect(QRectF(drawn.x(), heldSize.height() - drawn.bottom(), drawn.width(), drawn.height()));
    cropSettings.setCropDescription(crop);
    QTest::mouseClick(cropBar->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand, 15000));
    settle(document);
    const QPoint origin = kCrop.topLeft();
    const QPoint red = kRed.center() - origin, blob = kBlob - origin, blue(185 - origin.x(), 120 - origin.y());
    expectPicture(mainviewtest::exportedImage(document), kCrop.size(),
                  { { red, Colour::Red, "red corner" }, { blue, Colour::Blue, "blue corner" }, { blob, Colour::Dark, "blob" } },
                  "cropped");

    // Image layers fill the crop and show upright: the original picture (held as the canvas
    // holds it) and a picture of the user's own, upright as files are. Each is undone again.
    const QString texture = QDir(folder.path()).filePath(QStringLiteral("texture.png"));
    ASSERT_TRUE(fixtures::writePng(texture.toStdString(), kWidth, kHeight, upright));
    auto* menus = QXLayerMenuController::layerMenuControllerForDocument(document);
    const std::pair<const char*, std::function<void()>> additions[] = {
        { "original image layer", [&] { menus->addOriginalImageLayerAction(); } },
        { "texture layer", [&] {
             menus->addImage(QUrl::fromLocalFile(texture), QXLayerMenuController::kAddingImageLayerTitle,
                             QStringLiteral("texture.png"), QXLayerMenuController::kNewImageLayerFormat);
         } },
    };
    const double sx = double(kCrop.width()) / kWidth, sy = double(kCrop.height()) / kHeight;
    const auto scaled = [&](QPoint p) { return QPoint(int(p.x() * sx), int(p.y() * sy)); };
    for (const auto& [stage, add] : additions) {
        const qsizetype layers = processor->layers().size();
        add();
        ASSERT_TRUE(testsupport::waitUntil([&] { return processor->layers().size() == layers + 1; }, 20000)) << stage;
        waitForProgress(document);
        expectPicture(mainviewtest::exportedImage(document), kCrop.size(),
                      { { scaled(kRed.center()), Colour::Red, "layer's red corner" },
                        { scaled(kBlue.center()), Colour::Blue, "layer's blue corner" },
                        { scaled(QPoint(kBlue.center().x(), kRed.center().y())), Colour::Grey, "layer's top right" } },
                      stage);
        // One step of its own: undo takes the layer and nothing before it.
        history->undo();
        settle(document);
        ASSERT_EQ(processor->layers().size(), layers) << stage;
        expectPicture(mainviewtest::exportedImage(document), kCrop.size(), { { red, Colour::Red, "red corner" } },
                      "layer undone");
    }

    // A clone stroke from the red corner onto the background.
    auto& clone = document->appState()->cloneAndStampSettings();
    clone.resetSettings();
    clone.setBrushRadius(10);
    clone.setSoftness(0);
    clone.setOpacity(100);
    ASSERT_TRUE(enterMode(document, QXModeClone));
    auto* canvas = preview(document);
    ASSERT_TRUE(testsupport::waitUntil([&] { return canvas->cloneAndStampProcessor() != nullptr; }, 15000));
    auto* overlay = findWidget<QXCloneAndStampView>(canvas);
    ASSERT_TRUE(overlay);
    testsupport::spinEventLoop(200);
    // A point of the upright crop as the pointer reaches it on the canvas.
    QXImageView* cropView = canvas->imageView();
    const QSizeF cropSize(kCrop.size()), heldCrop = storedSize(held, cropSize);
    const auto heldPixel = [&](QPoint pixel) { return storedPoint(held, QPointF(pixel) + QPointF(0.5, 0.5), cropSize); };
    const auto onOverlay = [&](QPoint pixel) {
        const QPointF p = heldPixel(pixel);
        const QPointF viewPoint = cropView->transformPointFromCroppedImageCoordinateSystem(QPointF(p.x(), heldCrop.height() - p.y()));
        return overlay->mapFromGlobal(cropView->viewport()->mapToGlobal(qtPoint(cropView, viewPoint)));
    };
    const QPoint stamp(90, 95);
    QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, onOverlay(red));
    ASSERT_TRUE(testsupport::waitUntil([&] { return overlay->mode() == 1; }));
    QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, onOverlay(stamp));
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(overlay, onOverlay(stamp + QPoint(0, i)));
    QTest::mouseRelease(overlay, Qt::LeftButton, Qt::NoModifier, onOverlay(stamp + QPoint(0, 4)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return canvas->cloneAndStampProcessor()->enoughChangesForApply(); }));
    testsupport::spinEventLoop(200);
    auto* cloneBar = bar<QXCloneModeViewController>(document);
    ASSERT_TRUE(cloneBar);
    cloneBar->onApply(cloneBar->applyButton());
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand, 15000));
    settle(document);
    expectPicture(mainviewtest::exportedImage(document), kCrop.size(),
                  { { stamp + QPoint(0, 2), Colour::Red, "stamped red" }, { red, Colour::Red, "red corner" },
                    { blob, Colour::Dark, "blob" } },
                  "cloned");

    // The blob brushed over and erased.
    std::vector<QPointF> stroke;
    for (int step = -8; step <= 8; step += 2)
        stroke.push_back(heldPixel(blob + QPoint(step, 0)));
    auto* eraseBar = eraseStroke(document, 30, stroke, int(heldCrop.height()));
    ASSERT_TRUE(eraseBar);
    const auto working = std::dynamic_pointer_cast<QXRavxProcessor>(document->appState()->workingProcessor());
    ASSERT_TRUE(working && working->editedLayer());
    ASSERT_FALSE(working->editedLayer()->isMaskEmpty()) << "the stroke selected something";
    const qsizetype workingLayers = working->layers().size();
    QTest::mouseClick(eraseBar->runButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return working->layers().size() == workingLayers + 1; }, 15000));
    settle(document);
    QTest::mouseClick(eraseBar->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand, 15000));
    settle(document);
    const std::initializer_list<Probe> edited { { red, Colour::Red, "red corner" },
                                                { blue, Colour::Blue, "blue corner" },
                                                { stamp + QPoint(0, 2), Colour::Red, "stamped red" },
                                                { blob, Colour::Filled, "erased blob" },
                                                { QPoint(100, 20), Colour::Grey, "background" } };
    expectPicture(mainviewtest::exportedImage(document), kCrop.size(), edited, "erased");

    // Denoised under the crop: its picture goes back where it came from.
    document->appState()->transitStartWithRelease(QXModeDenoise);
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeDenoise, 15000));
    QXDenoiseModeViewController* denoiseBar = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        denoiseBar = bar<QXDenoiseModeViewController>(document);
        return denoiseBar && denoiseBar->tuned();
    }, 10000));
    QTest::mouseClick(denoiseBar->btnDone(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand, 20000));
    settle(document);
    expectPicture(mainviewtest::exportedImage(document), kCrop.size(), edited, "denoised");

    // Written to a file, which a reader that honours the orientation tag shows the same.
    const QString target = QDir(folder.path()).filePath(QStringLiteral("exported-%1.jpg").arg(road.orientation));
    std::optional<bool> exported;
    document->exportToURL(QUrl::fromLocalFile(target), QStringLiteral("jpeg"), QXImageColorSpaceSRGB, 8, 0,
                          [&](bool ok) { exported = ok; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return exported.has_value(); }, 20000));
    ASSERT_TRUE(*exported);
    QImageReader reader(target);
    reader.setAutoTransform(true);
    expectPicture(reader.read().convertToFormat(QImage::Format_RGB32), kCrop.size(), edited, "written");
}

std::vector<Road> roads()
{
    std::vector<Road> all;
    for (const TurnedBy by : { TurnedBy::Tag, TurnedBy::Document })
        for (int orientation = 1; orientation <= 8; ++orientation)
            all.push_back({ orientation, by });
    return all;
}

INSTANTIATE_TEST_SUITE_P(Orientations, OrientationRoadTest, ::testing::ValuesIn(roads()),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             return std::string(info.param.by == TurnedBy::Tag ? "Tagged" : "TurnedByTheDocument")
                                 + std::to_string(info.param.orientation);
                         });
