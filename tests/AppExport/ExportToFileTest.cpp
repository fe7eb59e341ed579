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
