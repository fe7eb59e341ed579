/*
 * Takes pictures of the canvas and the controls around it, and checks the layout of each one as it
 * is saved. The test first waits until the canvas shows the document's picture, then lays the
 * overlays over it, and after that opens the EXIF strip, the background menus and the zoom menu in
 * turn. Each menu is closed again after its picture.
 */
#include "tests/AppCanvas/PreviewTestSupport.h"

#include "Classes/Canvas/Preview/Accessories/QXBackgroundColorSelectionMenu.h"
#include "Classes/Canvas/Preview/Accessories/QXBeginDrawViewController.h"
#include "Classes/Canvas/Preview/Accessories/QXGridView.h"
#include "Classes/Canvas/Preview/Accessories/QXInfoViewController.h"
#include "Classes/Canvas/Preview/Accessories/QXZoomSelectionController.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Document/Periphery/QXImageProcessorViewModel.h"
#include "Frameworks/QXServices/UI/Helpers/QXApplicationAppearance.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "tests/common/ScreenshotChecks.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QPushButton>

using namespace previewtest;

namespace {

// Saves the picture and checks what it shows: no control covers another, no text is cut short.
void save(QWidget* widget, const QString& name)
{
    // A null widget ends only this helper; the test goes on with the next picture.
    ASSERT_TRUE(widget) << name.toStdString();
    EXPECT_TRUE(widget->grab().save(QDir(testsupport::screenshotFolder()).filePath(name)));
    EXPECT_EQ(testsupport::overlappingControls(widget), "") << name.toStdString();
    EXPECT_EQ(testsupport::clippedTexts(widget), "") << name.toStdString();
}

} // namespace

// screenshots/preview-*.png: the canvas with its zoom label, grid and hint; the EXIF strip;
// both background menus; the zoom menu.
TEST_F(PreviewTest, Screenshots)
{
    QXApplicationAppearance::apply();
    fixtures::Exif exif;
    exif.iso = 200;
    exif.fNumber = 2.8;
    exif.focalLength = 18.26;
    openDocument(900, 600, exif);
    clock.advance(0.2); // the processing indicator's pending hide
    // The canvas shows the picture before the overlays go over it.
    QXImageView* view = controller->imageView();
    // The picture's frame is in the view's y-up points: on the viewport it is turned down.
    const auto faults = [&] {
        const QRectF frame = view->frameForImageVisiblePart();
        // Turning the y axis swaps top and bottom, so the rectangle made from the two corners can
        // have a negative height until it is normalized.
        const QRectF shown = QRectF(view->widgetPointFromView(frame.topLeft()), view->widgetPointFromView(frame.bottomRight()));
        return testsupport::canvasFaults(window.get(), view->viewport(), shown.normalized(), testsupport::kGradientMiddle, 12);
    };
    // The outcome of the wait is not checked here: the next line asks again, so that a timeout
    // fails with the text of the faults.
    testsupport::waitUntil([&] { return faults().empty(); }, 10000);
    EXPECT_EQ(faults(), "");
    controller->gridView()->show();
    controller->gridView()->raise();
    controller->beginDrawController()->setMessage(QXBeginDrawViewController::kGradientMessageKey);
    controller->beginDrawController()->show();
    controller->showImageScale(controller->imageView()->imageScale());
    testsupport::spinEventLoop(50);
    save(window.get(), QStringLiteral("preview-canvas.png"));

    QXInfoViewController strip;
    strip.setMainModel(document);
    // The size is set by hand because the strip stands alone, without a layout; the check for
    // clipped texts judges it at this width.
    strip.resize(300, 28);
    strip.show();
    testsupport::spinEventLoop(20);
    save(&strip, QStringLiteral("preview-exif.png"));

    for (int type : { 0, 1 }) {
        QPointer<QXColorSelectionMenu> menu = QXBackgroundColorSelectionMenu::menuWithType(type, controller);
        ASSERT_TRUE(menu);
        // The menu gets a selected item before it is shown, so the picture includes a selection.
        menu->selectItemWithIndex(QXColorSelectionMenu::kSavedIndex);
        menu->show(controller->imageView(), nullptr);
        testsupport::spinEventLoop(50);
        // The type goes into the name, giving preview-background-menu-0.png and
        // preview-background-menu-1.png, so the second does not overwrite the first.
        save(menu->shownWidget(), QStringLiteral("preview-background-menu-%1.png").arg(type));
        if (menu->shownWidget())
            menu->shownWidget()->close();
        // Turns the event loop after closing, so that this menu's remaining events are handled
        // before the next one opens.
        testsupport::spinEventLoop(20);
    }

    // The button lives on the stack although the window is its parent: it is destroyed when the
    // test body ends and takes itself out of the window, which therefore does not delete it again.
    QPushButton anchor(QStringLiteral("Zoom"), window.get());
    anchor.move(20, 20);
    anchor.show();
    const auto zoomMenu = QXZoomSelectionController::selectionControllerWithMainModel(document);
    zoomMenu->showFrom(&anchor);
    testsupport::spinEventLoop(50);
    // Without a popover controller save gets null and reports a failure under this name.
    save(zoomMenu->popoverController() ? zoomMenu->popoverController()->popoverWindow() : nullptr,
         QStringLiteral("preview-zoom-menu.png"));
    // Closed while the anchor button still exists.
    zoomMenu->close();
}
