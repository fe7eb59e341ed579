/*
 * Drives the export options view as a user would and checks the type, depth, resolution and size
 * it reports. Choices travel from a control through the view's change handlers into the user
 * defaults, from which the next view restores them; that is how one dialog remembers the previous
 * one. Because those defaults are process-wide, the fixture clears them before and after each
 * test. The last test places the view in a real file dialog and saves pictures of it.
 */
#include "Classes/Export/QXExportOptionsView.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXPopUpButton.h"
#include "Frameworks/QXServices/UI/Controls/QXSSliderView.h"
#include "Frameworks/QXServices/UI/Helpers/QXApplicationAppearance.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using V = QXExportOptionsView;

class ExportOptionsViewTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        // A key missing from this list would carry one test's choice into the next, so a newly
        // remembered setting has to be added here.
        for (const QString& key :
             {V::kPreviousExportImageTypeKey, V::kPreviousExportQualityKey, V::kPreviousExportCompressionKey,
              V::kPreviousExportDepthKey, V::kPreviousExportColorSpaceKey, V::kPreviousExportResolutionKey,
              V::kPreviousExportResolutionUnitKey, V::kPreviousExportDimensionTypeKey, V::kPreviousExportLongSideKey,
              V::kPreviousExportShortSideKey, V::kPreviousExportDimensionsSizeKey, V::kPreviousExportSharpenLevelKey})
            QXUserDefaults::standard().remove(key);
    }
    // The factory returns a raw pointer without a parent, so the test owns the view here. The
    // source is 6000×4000, which the expected sizes below are based on.
    static std::unique_ptr<V> make(const QVariantMap& metadata = {}, const QString& type = {}, quint64 depth = 16)
    {
        return std::unique_ptr<V>(V::exportOptionsViewWithMetadata(metadata, type, depth, 6000, 4000));
    }
    // Gives the position in the menu, which can differ from the entry's tag; a button without a
    // listed selection gives -1.
    static int row(QXPopUpButton* button) { return int(button->popUpMenu()->actions().indexOf(button->selectedItem())); }
    // Picks an entry as the user would: selection, then the button's action.
    static void pick(V& view, QXPopUpButton* button, int entry)
    {
        button->setSelectedItem(button->popUpMenu()->actions()[entry]);
        // Type and colour space share one handler, which gets the button to tell them apart. A
        // popup not handled in this chain would change its selection without the view hearing of
        // it.
        if (button == view.popUpButton() || button == view.colorSpacePopUpButton())
            view.typeDidChange(button);
        else if (button == view.dimensionsPopup())
            view.resizePopupChangedValue();
        else if (button == view.resolutionUnitsPopupButton())
            view.resolutionUnitDidChange();
        else if (button == view.compressionPopUpButton())
            view.compressionDidChange();
        else if (button == view.depthPopUpButton())
            view.depthDidChange();
        else if (button == view.sharpenLevelPopup())
            view.sharpenPopupChangedValue();
    }
};

} // namespace

TEST_F(ExportOptionsViewTest, FirstExportEver)
{
    const auto view = make();
    EXPECT_EQ(view->type(), QXImageDestination::TypeJPEG);
    EXPECT_DOUBLE_EQ(view->qualitySlider()->value(), 85);
    EXPECT_EQ(row(view->compressionPopUpButton()), 1);
    EXPECT_EQ(row(view->depthPopUpButton()), 1);
    EXPECT_EQ(view->resolutionUnitsPopupButton()->selectedTag(), 2); // inches
    EXPECT_EQ(view->resolutionTextField()->text(), QStringLiteral("240"));
    EXPECT_EQ(view->tabIndex(), 1);
    EXPECT_DOUBLE_EQ(view->imageProperties().value(QStringLiteral("DPIWidth")).toDouble(), 240);
    // Without a stored resize type the source size is kept.
    EXPECT_EQ(view->newSize(), QSizeF(6000, 4000));
}

TEST_F(ExportOptionsViewTest, SourceResolutionDepthsAndDPI)
{
    const QVariantMap tiff300{{QStringLiteral("{TIFF}"), QVariantMap{{QStringLiteral("XResolution"), 300.0},
                                                                     {QStringLiteral("YResolution"), 300.0},
                                                                     {QStringLiteral("ResolutionUnit"), 2}}}};
    auto view = make(tiff300);
    EXPECT_EQ(view->resolutionTextField()->text(), QStringLiteral("300"));
    // The resolution taken from the metadata is stored at once, before the user changes anything.
    EXPECT_EQ(QXUserDefaults::standard().integerForKey(V::kPreviousExportResolutionKey), 300);

    const QStringList types = QXImageDestination::saveTypes();
    // Rows are looked up in saveTypes() because the popup follows its order; a fixed number would
    // break when a type is added.
    pick(*view, view->popUpButton(), int(types.indexOf(QXImageDestination::TypeJPEG2000)));
    EXPECT_EQ(view->depth(), 16u);
    pick(*view, view->popUpButton(), int(types.indexOf(QXImageDestination::TypePNG)));
    EXPECT_EQ(view->depth(), 8u);
    EXPECT_EQ(view->tabIndex(), 0);

    // TIFF per centimetre at 100: 254 dots per inch.
    pick(*view, view->popUpButton(), int(types.indexOf(QXImageDestination::TypeTIFF)));
    EXPECT_EQ(view->tabIndex(), 2);
    // Row 0 is centimetres, so 100 dots per centimetre become 100 × 2.54 = 254 per inch.
    pick(*view, view->resolutionUnitsPopupButton(), 0);
    view->resolutionTextField()->setText(QStringLiteral("100"));
    view->controlTextDidChange(view->resolutionTextField());
    EXPECT_DOUBLE_EQ(view->imageProperties().value(QStringLiteral("DPIWidth")).toDouble(), 254);
    EXPECT_EQ(view->depth(), 16u); // depth row 1
}

TEST_F(ExportOptionsViewTest, SizesAreStoredByResizeTypeAndOutOfRangeShowsRed)
{
    auto view = make();
    pick(*view, view->dimensionsPopup(), 1); // long side
    EXPECT_TRUE(view->widthTextField()->isHidden());
    view->heightTextField()->setText(QStringLiteral("3000"));
    // Leaving the long-side mode stores the 3000 typed there under the long-side key. The fields
    // are then filled for the new mode, with the source width of 6000.
    pick(*view, view->dimensionsPopup(), 3); // dimensions
    EXPECT_EQ(QXUserDefaults::standard().integerForKey(V::kPreviousExportLongSideKey), 3000);
    EXPECT_EQ(view->widthTextField()->text(), QStringLiteral("6000"));

    view->heightTextField()->setText(QStringLiteral("20000"));
    // 20000 is above the 15000 limit: the field keeps the typed text and turns red, while
    // newSize() stays within the limit.
    view->controlTextDidChange(view->heightTextField());
    EXPECT_EQ(view->heightTextField()->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_LE(view->newSize().height(), 15000);
    view->heightTextField()->setText(QStringLiteral("2000"));
    view->controlTextDidChange(view->heightTextField());
    EXPECT_NE(view->heightTextField()->palette().color(QPalette::Text), QColor(Qt::red));
}

TEST_F(ExportOptionsViewTest, ANewDialogRestoresEveryChoice)
{
    {
        // The inner block destroys the first view before the second is built, so whatever the
        // second one shows can come only from the stored defaults.
        auto view = make();
        const QStringList types = QXImageDestination::saveTypes();
        pick(*view, view->popUpButton(), int(types.indexOf(QXImageDestination::TypeTIFF)));
        pick(*view, view->compressionPopUpButton(), 2);
        pick(*view, view->depthPopUpButton(), 0);
        pick(*view, view->colorSpacePopUpButton(), 2);
        pick(*view, view->sharpenLevelPopup(), 3);
        pick(*view, view->dimensionsPopup(), 2);
        view->heightTextField()->setText(QStringLiteral("1234"));
        // The height was typed without a change call or a switch of mode, so saving has to store
        // it.
        view->saveButtonPushed();
    }
    auto view = make();
    EXPECT_EQ(view->type(), QXImageDestination::TypeTIFF);
    EXPECT_EQ(row(view->compressionPopUpButton()), 2);
    EXPECT_EQ(row(view->depthPopUpButton()), 0);
    EXPECT_EQ(view->colorSpaceIndex(), 2);
    EXPECT_EQ(view->sharpenLevel(), 3u);
    EXPECT_EQ(view->resizeType(), 2u);
    EXPECT_EQ(view->heightTextField()->text(), QStringLiteral("1234"));
    // The restored type is the short side: 1234 / 4000 × 6000 = 1851.
    EXPECT_EQ(view->newSize(), QSizeF(1851, 1234));

    // A stored type that the view does not offer must lead back to JPEG.
    QXUserDefaults::standard().setValue(V::kPreviousExportImageTypeKey, QStringLiteral("public.gif"));
    EXPECT_EQ(make()->type(), QXImageDestination::TypeJPEG);
}

TEST_F(ExportOptionsViewTest, ScreenshotsOfTheSavePanel)
{
    KRCommon::loadUIPropertiesFromFile(testsupport::sourceDir() + QStringLiteral("/Resources/UIProperties.plist"));
    QXApplicationAppearance::apply();
    const QString dir = testsupport::screenshotFolder();
    const QStringList types = QXImageDestination::saveTypes();
    for (const QString& type : {QXImageDestination::TypeJPEG, QXImageDestination::TypeTIFF, QXImageDestination::TypePNG}) {
        QFileDialog panel;
        // A native dialog is not drawn by Qt, so it could neither hold the view as a child widget
        // nor be captured with grab().
        panel.setOption(QFileDialog::DontUseNativeDialog);
        panel.setAcceptMode(QFileDialog::AcceptSave);
        // No unique_ptr here: adding the view makes the panel its parent, and the panel then
        // deletes it. A second owner would free it twice.
        auto* view = V::exportOptionsViewWithMetadata({}, type, 16, 6000, 4000);
        view->addViewToSavePanel(&panel);
        EXPECT_EQ(view->parentWidget(), &panel);
        panel.resize(760, 560);
        panel.show();
        // Gives the shown panel time to lay out and paint before it is captured.
        testsupport::spinEventLoop(20);
        const QString name = QXImageDestination::fileExtensionForType(type);
        panel.grab().save(dir + QStringLiteral("/export-save-panel-%1.png").arg(name));
        EXPECT_EQ(panel.defaultSuffix(), name);
    }
}
