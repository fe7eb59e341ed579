/*
 * Exercises the texture overlay panel: picking an image by dialog or by path, the size limits, the
 * flip switches, and the preview with its progress indicator. The tests write small PNG files, let
 * the panel or its parameters take them, and then compare the stored path, the document's history
 * level and the shown picture. The history level tells whether an action registered a step. The
 * preview is finished some time after the parameter changes, so tests wait until the panel has no
 * open progress requests before they look at pixels.
 */
#include "tests/PanelsSpecial/Support/FilePanelsTestSupport.h"

#include "Classes/Panels/Special/Texture/QXTextureEffectViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXUIImageView.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "tests/common/TestSupport.h"
#include "tests/ravx/fixtures/Fixtures.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProgressBar>
#include <QTest>
#include <QUrl>

using namespace effectpanelstest;
using namespace filepanelstest;

namespace {

using TexturePanel = QXTextureEffectViewController;
const QString kTextureFilter = QStringLiteral("TextureOverlayAdjustmentLayer");
const QString kTextureEffect = QStringLiteral("RAVXTextureOverlayEffect");

// Left half red, right half blue: a horizontal flip swaps them.
fixtures::Pattern halves(int width)
{
    // The width is captured by value because the pattern is called after this function has
    // returned. With a width of 80, columns 0 to 39 are red and 40 to 79 are blue.
    return [width](int x, int) {
        return x < width / 2 ? ravx::PixelRGB<float> { 1, 0, 0 } : ravx::PixelRGB<float> { 0, 0, 1 };
    };
}

class TexturePanelTest : public FilePanelTest {
protected:
    // Returns the path even if writing failed; the failure is recorded but does not stop the test.
    QString png(const QString& name, int width, int height, const fixtures::Pattern& pattern)
    {
        const QString path = file(name);
        EXPECT_TRUE(fixtures::writePng(path.toStdString(), width, height, pattern));
        return path;
    }
    // Reads the path from the parameter's optional data, not from its numeric value. It is empty
    // until a texture has been chosen.
    QString texturePath(const ShownPanel<TexturePanel>& shown) const
    {
        const auto data = shown.parameter(TexturePanel::kTextureParameter)->optionalData();
        return data ? data->toString() : QString();
    }
    // A count of zero means that no preview is under way. It does not say that there is a picture:
    // a file that cannot be decoded also ends at zero.
    static bool settled(const TexturePanel& panel) { return panel.progressRequestsCount() == 0; }
};

} // namespace

TEST_F(TexturePanelTest, TheOpenPanelTakesImagesOfFiftyPixelsASideAndRefusesSmallerOnes)
{
    ShownPanel<TexturePanel> shown(*doc, kTextureFilter, kTextureEffect);
    struct Case {
        int width, height;
        bool accepted;
    };
    // One short side is enough for a refusal, as in 49x60, while 50x50 sits exactly on the limit
    // and passes. The refused file comes first, so it is tried while no texture is set.
    for (const Case c : { Case { 49, 60, false }, Case { 50, 50, true } }) {
        const QString path = png(QStringLiteral("t%1x%2.png").arg(c.width).arg(c.height), c.width, c.height, fixtures::solid(0.2f, 0.5f, 0.8f));
        const quint64 before = doc->level();
        const QString previous = texturePath(shown);
        ASSERT_TRUE(shown.panel->onChooseTexture());
        ASSERT_TRUE(chooseInFileDialog(path));
        doc->settle();
        // A refused image gets the longer wait for its alert. For an accepted one a shorter wait
        // is enough to notice an alert that should not be there.
        const QString alert = takeAlert(c.accepted ? 300 : 1500);
        // The button has to come up again after either outcome, or it would look as if the dialog
        // were still open.
        EXPECT_FALSE(shown.panel->chooseTextureButton()->pushed());
        if (c.accepted) {
            EXPECT_TRUE(alert.isEmpty()) << alert.toStdString();
            EXPECT_EQ(texturePath(shown), path);
            // Exactly one step is registered for an accepted texture, and none for a refused one.
            EXPECT_EQ(doc->level(), before + 1);
            // The stored default is the URL of the chosen file itself, although the key speaks of
            // a directory. The next dialog derives its folder from it.
            EXPECT_EQ(QUrl(QXUserDefaults::standard().stringForKey(TexturePanel::kQXTextureParamDirURL)).toLocalFile(), path);
        } else {
            EXPECT_EQ(alert, QStringLiteral("Incorrect image size\nThe minimum image size is 50x50 pixels."));
            EXPECT_EQ(texturePath(shown), previous);
            EXPECT_EQ(doc->level(), before);
        }
    }
    // The next panel starts where the last texture was.
    QFileDialog* next = shown.panel->onChooseTexture();
    ASSERT_TRUE(next);
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, which would make equal folders differ as text.
    EXPECT_EQ(QFileInfo(next->directory().absolutePath()).canonicalFilePath(), QFileInfo(files.path()).canonicalFilePath());
    // Closes the dialog without a choice, so it does not stay open past the test.
    next->reject();
}

// A PNG whose header claims `width` × `height`, with an empty data stream: nothing past its
// header is needed to tell its size.
QByteArray pngHeaderClaiming(quint32 width, quint32 height)
{
    // The CRC-32 that PNG puts after each chunk, computed bit by bit: the register starts with all
    // bits set and is inverted at the end. A wrong sum could get the file rejected as damaged
    // before its size is considered.
    const auto crc = [](const QByteArray& bytes) {
        quint32 c = 0xFFFFFFFFu;
        for (const char byte : bytes) {
            c ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return ~c;
    };
    // PNG stores integers with the highest byte first. 100000 is 0x000186A0 and becomes the bytes
    // 00 01 86 A0.
    const auto be = [](quint32 v) {
        const char bytes[4] = { char(v >> 24), char(v >> 16), char(v >> 8), char(v) };
        return QByteArray(bytes, 4);
    };
    // The length counts the data alone, while the checksum covers the type and the data but not
    // the length.
    const auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        return be(quint32(data.size())) + type + data + be(crc(type + data));
    };
    // Two four-byte sizes and five more bytes make the 13 bytes a PNG header chunk must have. The
    // explicit length is needed because the literal contains zero bytes, at which a plain
    // conversion would stop.
    const QByteArray ihdr = be(width) + be(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8))
        + chunk("IEND", {});
}

TEST_F(TexturePanelTest, AHeaderPastTheDecodeLimitsIsRefusedAtThePanelAndNothingIsCopied)
{
    ShownPanel<TexturePanel> shown(*doc, kTextureFilter, kTextureEffect);
    const QString path = file(QStringLiteral("huge.png"));
    {
        // The block closes the file, so its bytes are on disk before the panel reads it.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The header claims 10,000,000,000 pixels in a file of only 65 bytes, so a refusal can
        // only come from the claimed size and not from the size of the file.
        out.write(pngHeaderClaiming(100000, 100000));
    }
    // Looks into subfolders and at hidden files too, so a copy left anywhere in the container is
    // noticed.
    const auto filesInContainer = [&] {
        QStringList found;
        QDirIterator it(container.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    };
    // Taken after the panel is shown, so files created while setting up do not count as a
    // difference.
    const QStringList before = filesInContainer();
    const quint64 level = doc->level();
    EXPECT_FALSE(shown.panel->chooseTextureWithPath(path));
    const QString alert = takeAlert(1500);
    EXPECT_TRUE(alert.startsWith(QStringLiteral("The image \"huge.png\" is too large."))) << alert.toStdString();
    EXPECT_TRUE(texturePath(shown).isEmpty());
    EXPECT_EQ(doc->level(), level);
    EXPECT_EQ(filesInContainer(), before) << "no copy went into the history";
}

TEST_F(TexturePanelTest, SwitchesWriteTenOrZeroReadOnByTheirWholePartAndFlipThePreview)
{
    ShownPanel<TexturePanel> shown(*doc, kTextureFilter, kTextureEffect);
    ASSERT_TRUE(shown.panel->chooseTextureWithPath(png(QStringLiteral("halves.png"), 80, 60, halves(80))));
    doc->settle();
    // Both conditions are needed: a count of zero alone would also hold if no preview had been
    // started yet.
    ASSERT_TRUE(waitFor([&] { return settled(*shown.panel) && !shown.panel->shownPreview().isNull(); }));
    const QImage upright = shown.panel->shownPreview();
    // Column 2 at half height lies well inside the left half, away from the edge and from the
    // colour border in the middle.
    const QRgb left = upright.pixel(2, upright.height() / 2);
    // The margin of 80 out of 255 leaves room for scaling and colour conversion while still
    // telling red from blue.
    EXPECT_GT(qRed(left), qBlue(left) + 80);

    const quint64 before = doc->level();
    QTest::mouseClick(shown.panel->flipHButton(), Qt::LeftButton);
    doc->settle();
    // Switching on writes 10, not 1, and the second click below writes 0 again.
    EXPECT_EQ(shown.parameter(TexturePanel::kFlipH)->value(), 10);
    EXPECT_EQ(doc->level(), before + 1);
    ASSERT_TRUE(waitFor([&] { return settled(*shown.panel); }));
    const QImage flipped = shown.panel->shownPreview();
    const QRgb flippedLeft = flipped.pixel(2, flipped.height() / 2);
    EXPECT_GT(qBlue(flippedLeft), qRed(flippedLeft) + 80);
    QTest::mouseClick(shown.panel->flipHButton(), Qt::LeftButton);
    doc->settle();
    EXPECT_EQ(shown.parameter(TexturePanel::kFlipH)->value(), 0);

    struct Case {
        double value;
        bool on;
    };
    // Only the whole part decides: 0.5 becomes 0 and reads as off, while 1 and 10 both read as on.
    // The values are set on the parameter, so this checks that the button follows a change made
    // outside the panel.
    for (const Case c : { Case { 0.5, false }, Case { 10, true }, Case { 1, true }, Case { 0, false } }) {
        shown.parameter(TexturePanel::kFlipV)->setValue(c.value);
        doc->settle();
        EXPECT_EQ(shown.panel->flipVButton()->pushed(), c.on) << c.value;
    }
    EXPECT_TRUE(shown.panel->keepAspectRatioButton()->pushed()); // the effect's default is 1
}

TEST_F(TexturePanelTest, OnlyTheLastOfQuickChangesIsShownAndTheIndicatorStops)
{
    ShownPanel<TexturePanel> shown(*doc, kTextureFilter, kTextureEffect);
    const QString red = png(QStringLiteral("red.png"), 400, 300, fixtures::solid(1, 0, 0));
    const QString green = png(QStringLiteral("green.png"), 400, 300, fixtures::solid(0, 1, 0));
    const auto texture = shown.parameter(TexturePanel::kTextureParameter);
    // Both textures are set without returning to the event loop, so the second request arrives
    // before the first answer could be handled there.
    texture->setOptionalData(QVariant(red), QXIPParameter::OptionalDataFilePath);
    texture->setOptionalData(QVariant(green), QXIPParameter::OptionalDataFilePath);
    // Checked before any waiting: the indicator has to appear within the parameter change itself.
    EXPECT_TRUE(shown.panel->progress()->isVisible());
    ASSERT_TRUE(waitFor([&] { return settled(*shown.panel); }));
    testsupport::spinEventLoop(100); // an older answer, had it come late, would show now
    const QImage shownImage = shown.panel->shownPreview();
    ASSERT_FALSE(shownImage.isNull());
    EXPECT_GT(qGreen(shownImage.pixel(1, 1)), qRed(shownImage.pixel(1, 1)) + 80);
    EXPECT_FALSE(shown.panel->progress()->isVisible());
    // The replaced request must be counted down as well; otherwise the count would stay above zero
    // and the indicator would never stop.
    EXPECT_EQ(shown.panel->progressRequestsCount(), 0);

    // A texture that cannot be decoded gives no picture and stops the indicator too.
    QFile broken(file(QStringLiteral("broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The file begins like a PNG but has no valid header, so the name and first bytes look right
    // and decoding fails.
    broken.write("\x89PNG not really");
    broken.close();
    texture->setOptionalData(QVariant(broken.fileName()), QXIPParameter::OptionalDataFilePath);
    ASSERT_TRUE(waitFor([&] { return settled(*shown.panel); }));
    // The green picture from before must be gone, not left standing for a file that could not be
    // read.
    EXPECT_TRUE(shown.panel->shownPreview().isNull());
}

TEST_F(TexturePanelTest, AZeroSizedPreviewBuildsNothingAndShowsNoProgress)
{
    ShownPanel<TexturePanel> shown(*doc, kTextureFilter, kTextureEffect);
    // The view is shrunk and its resize handled before a texture is set, so the panel already
    // knows the empty size when the change arrives.
    shown.panel->textureView()->setFixedSize(0, 0);
    QCoreApplication::processEvents();
    shown.parameter(TexturePanel::kTextureParameter)
        ->setOptionalData(QVariant(png(QStringLiteral("any.png"), 60, 60, fixtures::solid(1, 1, 0))), QXIPParameter::OptionalDataFilePath);
    // Read straight after the change, to show that no request is even begun. The wait below then
    // gives a late picture time to turn up.
    EXPECT_EQ(shown.panel->progressRequestsCount(), 0);
    EXPECT_FALSE(shown.panel->progress()->isVisible());
    testsupport::spinEventLoop(100);
    EXPECT_TRUE(shown.panel->shownPreview().isNull());
}
