#include "Classes/Export/QXExportOptionsView.h"
#include "Classes/Export/QXExportService.h"
#include "Frameworks/QXServices/UI/Controls/QXPopUpButton.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"
#include "tests/AppDocument/DocumentTestSupport.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QTest>

// The document's own export road: the export sheet with its options under the panel, the render
// at the chosen size and the area's writer.
namespace {

using V = QXExportOptionsView;

class ExportToFileTest : public documenttest::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        QXExportService::registerWithLocator();
        clear();
        QXUserDefaults::standard().setValue(V::kPreviousExportImageTypeKey, QXImageDestination::TypePNG);
    }
    void TearDown() override
    {
        clear();
        DocumentTest::TearDown();
    }
    static void clear()
    {
        for (const QString& key : { V::kPreviousExportImageTypeKey, V::kPreviousExportDimensionTypeKey,
                 V::kPreviousExportLongSideKey, V::kPreviousExportDepthKey, V::kPreviousExportSharpenLevelKey })
            QXUserDefaults::standard().remove(key);
    }
    static QFileDialog* openPanel()
    {
        QFileDialog* found = nullptr;
        testsupport::waitUntil([&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                    found = dialog;
            return found != nullptr;
        }, 5000);
        return found;
    }
    // The options view is a plain widget class: found by its type among the panel's widgets.
    static V* optionsOf(QFileDialog* panel)
    {
        for (QWidget* widget : panel->findChildren<QWidget*>())
            if (auto* view = dynamic_cast<V*>(widget))
                return view;
        return nullptr;
    }
};

} // namespace

TEST_F(ExportToFileTest, ThePanelsChoiceIsRenderedAndWrittenAndCancellingWritesNothing)
{
    const auto document = openImage(writeJpeg(QStringLiteral("gradient.jpg"), 200, 120));
    ASSERT_TRUE(waitForLoad(document));

    // Cancel: no file and no second panel left behind.
    document->exportToImage();
    QFileDialog* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(optionsOf(panel), nullptr);
    QMetaObject::invokeMethod(panel, "reject");
    testsupport::spinEventLoop(100);
    EXPECT_TRUE(QDir(file(QString())).entryList({ QStringLiteral("*.png") }, QDir::Files).isEmpty());

    // The long side at 100 px, PNG, through the options view the panel carries.
    document->exportToImage();
    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    V* options = optionsOf(panel);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->type(), QXImageDestination::TypePNG);
    options->dimensionsPopup()->selectItemWithTag(1);
    options->resizePopupChangedValue();
    options->heightTextField()->setText(QStringLiteral("100"));
    options->controlTextDidChange(options->heightTextField());
    const QString target = file(QStringLiteral("out.png"));
    panel->selectFile(target);
    QMetaObject::invokeMethod(panel, "accept");

    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo::exists(target); }, 15000));
    const QImage written(target);
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.size(), QSize(100, 60));
    // Red grows from left to right, green from top to bottom.
    EXPECT_LT(qRed(written.pixel(3, 30)) + 100, qRed(written.pixel(96, 30)));
    EXPECT_LT(qGreen(written.pixel(50, 3)) + 100, qGreen(written.pixel(50, 56)));
    EXPECT_EQ(document->lastSavedFileDirectoryURL().toLocalFile(), QFileInfo(target).absolutePath());
}

// The bytes always follow the typed name: a typed extension of a written format chooses the
// format over the pop-up's (here PNG), any other name gets the pop-up's extension.
TEST_F(ExportToFileTest, TheTypedExtensionChoosesTheFormatElseThePopUpsExtensionIsAdded)
{
    const auto document = openImage(writeJpeg(QStringLiteral("gradient.jpg"), 80, 60));
    ASSERT_TRUE(waitForLoad(document));
    const QByteArray jpeg("\xFF\xD8\xFF", 3), png("\x89PNG\r\n\x1A\n", 8), jp2("\x00\x00\x00\x0CjP  ", 8);
    const struct {
        const char* typed;
        const char* written;
        QByteArray magic;
    } cases[] = {
        { "a.jpg", "a.jpg", jpeg }, { "b.JPEG", "b.JPEG", jpeg }, { "c.png", "c.png", png },
        { "d.tif", "d.tif", QByteArray("II*\0", 4) }, { "e.tiff", "e.tiff", QByteArray("II*\0", 4) },
        { "f.jp2", "f.jp2", jp2 }, { "g.psd", "g.psd", QByteArray("8BPS") }, { "h.pdf", "h.pdf", QByteArray("%PDF") },
        { "i.holiday", "i.holiday.png", png }, { "j", "j.png", png },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QXUserDefaults::standard().setValue(V::kPreviousExportImageTypeKey, QXImageDestination::TypePNG);
        const qsizetype files = QDir(file(QString())).entryList(QDir::Files).size();
        document->exportToImage();
        QFileDialog* panel = openPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(optionsOf(panel)->type(), QXImageDestination::TypePNG);
        auto* field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(field);
        // Typed as a user types: into the active panel's focused name field.
        panel->activateWindow();
        QApplication::setActiveWindow(panel);
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, file(QString::fromLatin1(c.typed)));
        QTest::keyClick(field, Qt::Key_Return);
        const QString written = file(QString::fromLatin1(c.written));
        ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo::exists(written); }, 15000)) << c.written;
        QFile bytes(written);
        ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
        const QByteArray head = bytes.read(c.magic.size());
        EXPECT_EQ(head.toHex().toStdString(), c.magic.toHex().toStdString());
        EXPECT_EQ(QDir(file(QString())).entryList(QDir::Files).size(), files + 1) << "one file, of the name above";
    }
}
