// Pictures of the special panels over a real document: curves with four edited channels,
// white balance with its preset menu open, bi-color, split toning, photo filter, skin
// softener, sky enhancer and the black-and-white header open and collapsed, saved as PNG
// files in screenshots/ of the build folder.

#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"

#include "Classes/Panels/Special/BlackWhite/QXBWHeaderViewController.h"
#include "Classes/Panels/Special/Curves/QXCurveEffectViewController.h"
#include "Classes/Panels/Special/Curves/QXCurveView.h"
#include "Classes/Panels/Special/Filters/QXPhotoFilterViewController.h"
#include "Classes/Panels/Special/Filters/QXSkinSoftenerEffectViewController.h"
#include "Classes/Panels/Special/Filters/QXSkyEnhancerEffectViewController.h"
#include "Classes/Panels/Special/Toning/QXBiColorToningViewController.h"
#include "Classes/Panels/Special/Toning/QXSplitToningEffectViewController.h"
#include "Classes/Panels/Special/WhiteBalance/QXColorTemperatureEffectViewController.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Helpers/QXApplicationAppearance.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

using namespace effectpanelstest;

namespace {

// Given to the panels and to the windows around them alike, so a grabbed window has no empty strip
// beside its panel.
constexpr int kPanelWidth = 260;

// Pending events run before the grab, so layout and repaints queued by the last edit are in the
// picture. A failed write is reported on standard output and as false, which main folds into its
// exit status.
bool save(QWidget& widget, const QString& folder, const QString& name)
{
    QCoreApplication::processEvents();
    const QString path = QDir(folder).filePath(name);
    const bool saved = widget.grab().save(path, "PNG");
    QTextStream(stdout) << (saved ? "saved " : "could not save ") << path << Qt::endl;
    return saved;
}

// A window with `panel` bound to the effect of a new filter.
template <class Panel> struct Shown {
    // The order matters: the filter and its effect must exist before bindEffect can join them, and
    // the panel has both models before loadViewIfNeeded builds its view. The window's height comes
    // last, because panel->height() is read only after the window was shown and the pending events
    // ran.
    Shown(TestDocument& doc, const QString& filterID, const QString& effectID)
    {
        filter = doc.addFilter(filterID);
        effect = effectOf(filter, effectID);
        binding = bindEffect(doc, filter, effect);
        window.setAutoFillBackground(true);
        panel = new Panel(&window);
        panel->setMainModel(&doc);
        panel->setViewModel(binding.viewModel);
        panel->setFixedWidth(kPanelWidth);
        panel->loadViewIfNeeded();
        window.show();
        QCoreApplication::processEvents();
        window.setFixedSize(kPanelWidth, panel->height());
    }
    std::shared_ptr<QXIPLayer> filter;
    std::shared_ptr<QXIPEffect> effect;
    EffectBinding binding;
    // Declared after the binding and so destroyed before it: the panel, a child of this window,
    // goes while the binding, effect and filter it was given are still held here.
    QWidget window;
    Panel* panel = nullptr;
};

// Plays one whole gesture by calling the view's mouse handlers directly. The points are relative
// to the curve's square, so { 0.5, 0.5 } is its middle whatever size curveBounds() has;
// convertRelativePoint turns them into the view's own coordinates.
void drag(QXCurveView& view, QPointF from, QPointF to)
{
    const auto at = [](QPointF p) { return QXCurveView::convertRelativePoint(p, QXCurveView::curveBounds()); };
    view.leftMouseDown(at(from), 1);
    view.leftMouseDragged(at(to));
    view.leftMouseUp(at(to));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform's name while QApplication is constructed, so the default has to be set
    // before that. A value already in the environment wins, which lets a caller run the gallery on
    // a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir container;
    // Set before the application's own code is first called below. The temporary folder is removed
    // when main returns, after doc, which is declared later and so destroyed earlier.
    qputenv("ZEVRANE_CONTAINER", container.path().toUtf8());
    QXApplicationAppearance::apply();
    // Resolved from the executable's folder and not from the working directory, so the pictures
    // land in the same place wherever the program is started.
    const QString folder = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
    QDir().mkpath(folder);
    TestDocument doc;
    bool ok = true;

    {
        Shown<QXCurveEffectViewController> curves(doc, QStringLiteral("CurveAdjustmentLayer"), QStringLiteral("RAVXCurveEffect"));
        // Indexed by channel: the first pair belongs to channel 0, whose point goes from 0.5 to
        // 0.62, the last to channel 3, whose point goes from 0.5 to 0.4.
        const QPointF edits[][2] = { { { 0.5, 0.5 }, { 0.5, 0.62 } }, { { 0.3, 0.3 }, { 0.3, 0.22 } },
            { { 0.7, 0.7 }, { 0.7, 0.78 } }, { { 0.5, 0.5 }, { 0.5, 0.4 } } };
        // Counting down leaves channel 0 selected when the picture is taken. The curve has to be
        // changed before each drag, since the drag edits whichever curve the view shows.
        for (int channel = 3; channel >= 0; --channel) {
            curves.panel->changeCurve(curves.panel->channelButton(channel));
            drag(*curves.panel->curveView(), edits[channel][0], edits[channel][1]);
        }
        doc.settle();
        // The &= always evaluates its right side, so one failed picture does not keep the later
        // ones from being taken.
        ok &= save(curves.window, folder, QStringLiteral("special-curves.png"));
    }
    {
        Shown<QXColorTemperatureEffectViewController> wb(
            doc, QStringLiteral("WhiteBalanceAdjustmentLayer"), QStringLiteral("RAVXWhiteBalanceEffect"));
        // Takes the second entry, so the menu needs at least two.
        wb.panel->collectionSelected(*wb.panel->collectionMenu()->items()[1]);
        ok &= save(wb.window, folder, QStringLiteral("special-white-balance.png"));
        wb.panel->collectionButton()->click();
        QCoreApplication::processEvents();
        const auto menu = wb.panel->collectionMenu();
        QWidget* popover = menu->popoverController() ? menu->popoverController()->popoverWindow() : nullptr;
        // The popover is a window of its own and would be absent from a grab of wb.window. With no
        // popover the && skips save and the run counts as failed.
        ok &= popover && save(*popover, folder, QStringLiteral("special-white-balance-presets.png"));
        menu->close();
    }
    {
        Shown<QXBiColorToningViewController> bicolor(doc, QStringLiteral("BiColorAdjustmentLayer"), QStringLiteral("RAVXBiColorEffect"));
        // The preset is found by its tag, not its place in the menu; if no item has the tag, the
        // panel is pictured as it opened.
        for (const auto& item : bicolor.panel->presetsMenu()->items())
            if (item->tag() == 10)
                bicolor.panel->presetChoosen(*item);
        ok &= save(bicolor.window, folder, QStringLiteral("special-bicolor.png"));
        bicolor.panel->presetsMenu()->show(bicolor.panel->topColorButton());
        QCoreApplication::processEvents();
        const auto menu = bicolor.panel->presetsMenu();
        QWidget* popover = menu->popoverController() ? menu->popoverController()->popoverWindow() : nullptr;
        ok &= popover && save(*popover, folder, QStringLiteral("special-bicolor-presets.png"));
        menu->close();
    }
    {
        Shown<QXSplitToningEffectViewController> split(
            doc, QStringLiteral("SplitToningAdjustmentLayer"), QStringLiteral("RAVXSplitToningEffect"));
        // Sets a parameter to a share of its maximum, so the calls need not know its range: with a
        // maximum of 360, a fraction of 0.12 gives 43.2. The value goes to the effect and not to a
        // control, so the picture also shows whether the open panel follows its model.
        const auto set = [&](const QString& id, double fraction) {
            const auto p = split.effect->parameterWithIdentifier(id);
            p->setValue(p->maxValue() * fraction);
        };
        set(QStringLiteral("HighlightsHue"), 0.12);
        set(QStringLiteral("HighlightsSaturation"), 0.6);
        set(QStringLiteral("ShadowsHue"), 0.6);
        set(QStringLiteral("ShadowsSaturation"), 0.4);
        ok &= save(split.window, folder, QStringLiteral("special-split-toning.png"));
    }
    {
        Shown<QXPhotoFilterViewController> photo(doc, QStringLiteral("PhotoFilterAdjustmentLayer"), QStringLiteral("RAVXPhotoFilterEffect"));
        ok &= save(photo.window, folder, QStringLiteral("special-photo-filter.png"));
    }
    {
        Shown<QXSkinSoftenerEffectViewController> skin(
            doc, QStringLiteral("SkinSoftenerAdjustmentLayer"), QStringLiteral("RAVXSkinSoftenerEffect"));
        ok &= save(skin.window, folder, QStringLiteral("special-skin-softener.png"));
    }
    {
        Shown<QXSkyEnhancerEffectViewController> sky(doc, QStringLiteral("SkyEnhancerAdjustmentLayer"), QStringLiteral("RAVXSkyEnhancerEffect"));
        ok &= save(sky.window, folder, QStringLiteral("special-sky-enhancer.png"));
    }
    {
        // Built by hand because the header takes its effect through setEffect, where Shown would
        // hand over a main model and a view model.
        const auto filter = doc.addFilter(QStringLiteral("BlackWhiteAdjustmentLayer"));
        QWidget window;
        window.setAutoFillBackground(true);
        auto* header = new QXBWHeaderViewController(&window);
        header->setFixedWidth(kPanelWidth);
        header->loadViewIfNeeded();
        header->setEffect(effectOf(filter, QStringLiteral("RAVXBWChannelsEffect")));
        window.show();
        window.setFixedSize(kPanelWidth, header->height());
        ok &= save(window, folder, QStringLiteral("special-bw-header-open.png"));
        header->onAdvanced();
        // onAdvanced changes how much of the header is open, so the window's fixed height is taken
        // from it again; the old one would leave the collapsed header in a window sized for the
        // open one.
        window.setFixedSize(kPanelWidth, header->height());
        ok &= save(window, folder, QStringLiteral("special-bw-header-collapsed.png"));
    }
    return ok ? 0 : 1;
}
