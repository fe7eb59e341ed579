/*
 * Checks the mask side of the document commands: the rows of the mask and brush menus, the slider
 * and pen-pressure items that write to the mode's settings, and the effect of invert, delete and
 * luminosity-mask commands on layers, history and progress. A separate table test feeds raw bytes
 * to the mask pasteboard's decoder. The last fixture derives from the command fixture, so it works
 * on the same kind of document, and saves pictures of the menus and the debug window.
 */
#include "Classes/Commands/QXCommandObjects.h"
#include "Classes/Commands/QXDocumentCommands.h"
#include "Classes/Commands/QXDocumentMaskMenus.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXModes.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Frameworks/QXServices/UI/Common/QXMenuItemSlider.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "tests/AppCommands/CommandsTestSupport.h"
#include "tests/common/TestSupport.h"

#include <QWidget>

namespace {

using namespace commandstest;

// Flattens a menu to its titles, with "-" for a separator, so one list comparison covers the
// content and the order of the rows.
QStringList rows(const std::shared_ptr<QXSuperMenu>& menu)
{
    QStringList titles;
    for (const auto& item : menu->items())
        titles << (item->isSeparatorItem() ? QStringLiteral("-") : item->title());
    return titles;
}

class MaskCommandsTest : public CommandsTest {
protected:
    QXDocumentCommands& commands() { return *std::dynamic_pointer_cast<QXDocumentCommands>(document->documentCommands()); }
    // Returns what the processor lists last after the event loop has spun, so a second call gives
    // a layer above the one from the first.
    std::shared_ptr<QXIPLayer> topLayer()
    {
        const auto layer = QXIPLayerFactory::layer();
        processor->addLayer(layer);
        testsupport::spinEventLoop(20);
        return processor->layers().last();
    }
};

TEST_F(MaskCommandsTest, EditMaskMenusListTheirTypesRows)
{
    const auto top = topLayer();
    const auto nested = QXIPLayerFactory::layer();
    top->addLayer(nested);
    struct Case {
        std::shared_ptr<QXIPLayer> layer;
        qint64 type;
        QStringList rows;
    };
    const QStringList full { "Fill", "Invert", "Clear", "-", "Copy", "Paste" };
    // The same type can give different rows: type 1 adds "Show Mask" for a layer held directly by
    // the processor but not for one nested in another layer. Type 0 drops Invert and Clear, and
    // with them the separators.
    const Case cases[] = {
        { top, 0, { "Fill", "Copy", "Paste" } },
        { top, 1, full + QStringList { "-", "Show Mask" } },
        { nested, 1, full },
        { top, 2, full },
    };
    for (const Case& c : cases)
        EXPECT_EQ(rows(commands().editMaskMenuForLayer(c.layer, c.type)), c.rows) << "type " << c.type;
    // A type outside 0 to 2 gives a null menu, not an empty one, so callers have to test the
    // pointer.
    EXPECT_FALSE(commands().editMaskMenuForLayer(top, 3));

    // A hidden mark leaves no row; the separators around it stay side by side.
    useRules({ { "QXUIIdMaskCopy", QVariantMap { { "QXModeHand", QVariantMap { { "1.hidden", true } } } } },
               { "QXUIIdMaskPaste", QVariantMap { { "QXModeHand", QVariantMap { { "1.hidden", true } } } } } });
    EXPECT_EQ(rows(commands().editMaskMenuForLayer(top, 1)),
              (QStringList { "Fill", "Invert", "Clear", "-", "-", "Show Mask" }));
}

TEST_F(MaskCommandsTest, BrushMenuFollowsTheModesSettings)
{
    // Outside the brush and clone modes: headers, separator and the pen-pressure items only.
    EXPECT_EQ(rows(commands().brushMenuForSubbar()),
              (QStringList { "BRUSH SETTINGS", "-", "PEN PRESSURE", "Radius", "Opacity" }));
    enterMode(QXModeClone);
    state().cloneAndStampSettings().setBrushRadius(30);
    const auto menu = commands().brushMenuForSubbar();
    // Clone mode brings the menu from the 5 rows above to 8. The assertion is fatal because the
    // next line indexes into the items.
    ASSERT_EQ(rows(menu).size(), 8);
    auto* size = dynamic_cast<QXMenuItemSlider*>(menu->items()[1].get());
    ASSERT_TRUE(size);
    EXPECT_EQ(size->sliderParam, (QXSliderValues { 10, 400, 100 }));
    // The slider works in twice the stored radius: a radius of 30 shows as 60, and moving the
    // slider to 120 stores 60.
    EXPECT_DOUBLE_EQ(size->sliderValue, 60);
    size->didChangeBlock(120);
    EXPECT_DOUBLE_EQ(state().cloneAndStampSettings().brushRadius(), 60);

    // Pen pressure toggles the clone settings and checks its item.
    EXPECT_EQ(commands().penAdjustRadiusItemState(), 0);
    reaction().reactionMark(QXUIIdPenAdjustRadius);
    EXPECT_EQ(commands().penAdjustRadiusItemState(), 1);
    EXPECT_EQ(commands().penAdjustRadiusItem()->state(), 1);
}

TEST_F(MaskCommandsTest, MaskCommandsActOnTheirTargets)
{
    // Invert on the base image layer changes nothing.
    const auto base = std::static_pointer_cast<QXIPLayer>(processor->initialLayer());
    // The history depth is compared before and after, so a command that did nothing to the picture
    // but still left an undo step would fail too.
    const int before = int(history().levelsOfHistory());
    EXPECT_FALSE(commands().reactionQXUIIdMaskInvert(qxcommands::objectForLayer(std::static_pointer_cast<QXLayerProtocol>(base))));
    EXPECT_EQ(int(history().levelsOfHistory()), before);

    // Delete tells the gradient tools before the mask goes.
    const auto layer = topLayer();
    layer->createMask();
    processor->setEditedLayer(layer);
    int clears = 0;
    bool maskPresentWhenCleared = false;
    // The callback looks at the mask while the notification is being delivered, so the test proves
    // the order of the two events and not just that both took place. The observer has to exist
    // before the command runs.
    QXNotificationObserver observer(QXDocumentCommands::kQXRadialGradientMaskClearNotification, nullptr,
                                    [&](const QXNotification&) { ++clears; maskPresentWhenCleared = layer->mask() != nullptr; });
    EXPECT_TRUE(commands().reactionQXUIIdMaskDelete(qxcommands::objectForLayer(std::static_pointer_cast<QXLayerProtocol>(layer))));
    EXPECT_EQ(clears, 1);
    EXPECT_TRUE(maskPresentWhenCleared);
    // Waited for, since a true result from the command is not taken to mean that the mask is
    // already gone.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !layer->hasMask(); }));
}

TEST_F(MaskCommandsTest, LuminosityMaskRendersUpToTheChosenLayerInOneStep)
{
    const auto chosen = topLayer();
    const auto above = topLayer();
    QWidget window;
    // Progress is looked up per window, so the command needs a current window and the test asks
    // about that same one.
    state().currentWindow = &window;
    const int before = int(history().levelsOfHistory());
    ASSERT_TRUE(commands().reactionQXUIIdMaskCreateLuminosity(qxcommands::objectForLayer(std::static_pointer_cast<QXLayerProtocol>(chosen))));
    EXPECT_TRUE(QXProgress::isProgressActive(&window));
    // Two outcomes end this wait: the rendering copy exists while work is under way, or the mask
    // is already there because the work finished between two polls. That is why the checks on the
    // copy are conditional.
    ASSERT_TRUE(testsupport::waitUntil([&] { return commands().createLuminosityMaskProcessor() != nullptr || chosen->hasMask(); }, 10000));
    if (const auto copy = commands().createLuminosityMaskProcessor()) {
        // The chosen layer was added first and the other after it, so the last layer of the copy
        // corresponds to the one above the chosen layer. Switching it off in the copy keeps it out
        // of the rendering without touching the document.
        EXPECT_FALSE(copy->layers().last()->isEnabled()) << "the layer above is off in the copy";
        EXPECT_TRUE(above->isEnabled()) << "the document's own layer stays on";
    }
    // The result is read only once progress has ended, because the mask, the undo step and the
    // release of the copy belong to the end of the work.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !QXProgress::isProgressActive(&window); }, 10000));
    EXPECT_TRUE(chosen->hasMask());
    // The whole operation has to be undone by a single undo, so exactly one level is added.
    EXPECT_EQ(int(history().levelsOfHistory()), before + 1);
    EXPECT_EQ(history().undoActionName().value_or(QString()), QStringLiteral("Luminosity Mask: Created"));
    EXPECT_FALSE(commands().createLuminosityMaskProcessor());
    // Without a layer nothing starts.
    EXPECT_FALSE(commands().reactionQXUIIdMaskCreateLuminosity(QVariant()));
    EXPECT_FALSE(QXProgress::isProgressActive(&window));
}

} // namespace

#include "QXCore/ImageProcessing/Masks/QXIPMask.h"
#include "QXCore/ImageProcessing/QXMaskPasteboard.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Builds the bytes the decoder reads: width and height as 32-bit integers in the machine's byte
// order, then the samples as raw floats. The number of samples is deliberately not tied to w * h,
// so malformed payloads can be built. A 2x2 payload with four samples takes 8 + 16 = 24 bytes.
QByteArray payload(std::int32_t w, std::int32_t h, std::vector<float> values)
{
    QByteArray data(8, '\0');
    std::memcpy(data.data(), &w, 4);
    std::memcpy(data.data() + 4, &h, 4);
    data.append(reinterpret_cast<const char*>(values.data()), qsizetype(values.size() * sizeof(float)));
    return data;
}

TEST(MaskPasteboardDecode, OnlyWellFormedPayloadsOfTheCanvasSizePaste)
{
    const ravx::_Size<int> canvas { 2, 2 };
    const std::vector<float> four { 0.f, 0.5f, 1.f, 0.25f };
    struct Case {
        const char* what;
        QByteArray data;
        bool accepted;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A 2x2 canvas needs 24 bytes, so three samples (20 bytes) and five (28) are refused. The 1x4
    // payload has the right length but the wrong shape. For -2 by -2 the product is again 4, so a
    // check of the area alone would let it through. The last case is 4 bytes, less than the 8-byte
    // header. A NaN sample does not make the payload invalid.
    const Case cases[] = {
        { "well formed", payload(2, 2, four), true },
        { "short", payload(2, 2, { 0.f, 0.f, 0.f }), false },
        { "oversized", payload(2, 2, { 0.f, 0.f, 0.f, 0.f, 0.f }), false },
        { "other size", payload(1, 4, four), false },
        { "negative side", payload(-2, -2, four), false },
        { "NaN sample", payload(2, 2, { 0.f, nan, 0.f, 0.f }), true },
        { "header only", QByteArray(4, '\0'), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QXMaskPasteboard::decodeMask(c.data, canvas) != nullptr, c.accepted) << c.what;
    // Samples outside 0..1 are kept inside it.
    EXPECT_TRUE(QXMaskPasteboard::decodeMask(payload(2, 2, { -3.f, 7.f, 0.5f, 1.f }), canvas));
}

} // namespace

#include "Classes/Document/Periphery/Debug/QXZevDebugWindowController.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Pictures of the mask and brush menus and the debug window (screenshots/doc-extras-*.png).
class PeripheryScreenshots : public MaskCommandsTest {
protected:
    // Returns void because GoogleTest's fatal assertions need that; a null widget then fails the
    // test before grab() is reached.
    static void save(QWidget* widget, const QString& name)
    {
        ASSERT_TRUE(widget);
        QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots"));
        dir.mkpath(QStringLiteral("."));
        EXPECT_TRUE(widget->grab().save(dir.filePath(QStringLiteral("doc-extras-%1.png").arg(name))));
    }
    // The popover is looked up after the menu is shown and the event loop has run, so that it can
    // be laid out before it is grabbed. A menu without a popover controller passes null on, which
    // save() reports as a failure.
    void saveMenu(const std::shared_ptr<QXSuperMenu>& menu, QWidget& anchor, const QString& name)
    {
        ASSERT_TRUE(menu);
        menu->show(&anchor);
        testsupport::spinEventLoop(30);
        save(menu->popoverController() ? menu->popoverController()->popoverWindow() : nullptr, name);
        menu->close();
    }
};

TEST_F(PeripheryScreenshots, MenusAndDebugWindow)
{
    QWidget anchor;
    anchor.resize(300, 40);
    anchor.show();
    const auto layer = topLayer();
    layer->createMask();
    for (qint64 type : { 0, 1, 2 })
        saveMenu(commands().editMaskMenuForLayer(layer, type), anchor, QStringLiteral("mask-menu-type%1").arg(type));
    enterMode(QXModeBrush);
    // The subbar menus take no layer argument, unlike the menus above, so the mode and the edited
    // layer are set beforehand.
    processor->setEditedLayer(layer);
    saveMenu(commands().maskMenuForSubbar(), anchor, QStringLiteral("mask-subbar-menu"));
    saveMenu(commands().brushMenuForSubbar(), anchor, QStringLiteral("brush-menu"));

    QXZevDebugWindowController::showDebugWindowWithMainModel(document.get());
    testsupport::spinEventLoop(30);
    save(&QXZevDebugWindowController::sharedInstance(), QStringLiteral("debug-window"));
    // The debug window is a shared instance that outlives this test and was given a raw pointer to
    // the document, so the pointer is taken back before the fixture releases the document.
    QXZevDebugWindowController::sharedInstance().setMainModel(nullptr);
    QXZevDebugWindowController::sharedInstance().hide();
}

} // namespace
