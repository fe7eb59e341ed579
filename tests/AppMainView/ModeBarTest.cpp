// The option bars of every mode, made as the option bar makes them: pictures of each
// (screenshots/modebar-*.png) and their metrics and colours against the interface properties.
#include "MainViewTestSupport.h"

#include "Classes/Application/MainView/RightPanel/QXOptionControllersFactory.h"
#include "Classes/Masks/Luminosity/QXLuminocityMaskToolController.h"
#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXModes.h"
#include "Classes/Tools/FocusBlur/QXFocusBlurAdditionalToolbar.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Platform/QXPropertyList.h"
#include "tests/common/ScreenshotChecks.h"

#include <QLabel>
#include <QLayout>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

using ModeBarTest = mainviewtest::MainViewTest;

// What of the shared look a bar shows besides its style.
enum Parts : unsigned {
    // The values are single bits, so a bar's parts are OR-ed into one number and masked out again
    // by expectPart. The brush bar, for example, is 1 + 4 + 8 + 16 = 29.
    Gap = 1, // a gap between groups of controls
    WideGap = 2,
    StandardButton = 4, // Done, Apply, Reset…
    ValueButton = 8, // a button showing a value
    Pictogram = 16, // the brush button
    Title = 32,
};

// The two bars with QXModeUnknown are told apart by name alone: "luminosity" picks one widget and
// any other name falls through to the focus-blur one. A new bar without a mode therefore needs its
// own branch in forEveryBar, not just a row in kBars.
struct BarCase {
    const char* name;
    quint64 mode; // the option bar's mode, or QXModeUnknown for the bars other controllers own
    unsigned parts;
};

// Every bar a mode shows; the luminosity and focus-blur bars belong to panels, not to a mode.
const BarCase kBars[] = {
    { "brush", QXModeBrush, Gap | StandardButton | ValueButton | Pictogram },
    { "clone", QXModeClone, Gap | StandardButton | ValueButton | Pictogram },
    { "transform", QXModeTransform, Gap },
    { "erase", QXModeErase, StandardButton | ValueButton },
    { "denoise", QXModeDenoise, WideGap },
    { "crop", QXModeCrop, Gap },
    { "gradient", QXModeGradient, Gap | StandardButton },
    { "radial", QXModeRadial, Gap | StandardButton },
    { "dodge-burn", QXModeDodgeBurn, Gap | WideGap },
    { "vignette", QXModeVingette, StandardButton | Title },
    { "bicolor", QXModeBiColor, WideGap | StandardButton | Title },
    { "adjustable-gradient", QXModeAdjGradient, WideGap | StandardButton | Title },
    { "sun-rays", QXModeSunLightRays, StandardButton | Title },
    { "luminosity", QXModeUnknown, Gap | StandardButton },
    { "focus-blur", QXModeUnknown, StandardButton },
};

// Makes every bar for the document, lays it out at a window's width and hands it to `check`.
void forEveryBar(
    const std::shared_ptr<QXDocument>& document, const std::function<void(const BarCase&, QWidget*)>& check)
{
    for (const BarCase& bar : kBars) {
        SCOPED_TRACE(bar.name);
        // The raw view pointer comes from one of these two holders, and both are released at the
        // end of the iteration. `check` must therefore not keep the pointer after it returns.
        std::shared_ptr<QXContainerProtocol> owner;
        std::unique_ptr<QWidget> plain;
        QWidget* view = nullptr;
        if (bar.mode != QXModeUnknown) {
            owner = QXOptionControllersFactory().optionControllerForMode(bar.mode, document);
            view = owner ? owner->view() : nullptr;
        } else if (QByteArray(bar.name) == "luminosity") {
            plain = std::make_unique<QXLuminocityMaskToolController>();
            view = plain.get();
        } else {
            plain = std::make_unique<QXFocusBlurAdditionalToolbar>();
            view = plain.get();
        }
        // A failed assertion here returns from forEveryBar itself, so the bars after this one are
        // not checked. An assertion inside `check` leaves only that callback, and the loop goes on
        // to the next bar.
        ASSERT_TRUE(view);
        // The width is fixed, but the height is the bar's own size hint, which is what lets a
        // caller compare the height with the property for it.
        view->resize(1100, view->sizeHint().height());
        view->show();
        // Layout requests are posted events, so they are delivered here. Without this `check`
        // could measure or picture a bar whose children still have their old geometry.
        QCoreApplication::sendPostedEvents();
        check(bar, view);
    }
}

TEST_F(ModeBarTest, SavesEveryModeBar)
{
    const auto document = openImage();
    ASSERT_TRUE(document);
    forEveryBar(document, [](const BarCase& bar, QWidget* view) {
        const QString path
            = mainviewtest::screenshotPath(QStringLiteral("modebar-%1.png").arg(QLatin1String(bar.name)));
        EXPECT_TRUE(view->grab().save(path)) << path.toStdString();
        EXPECT_EQ(testsupport::overlappingControls(view), "");
    });
}

// The shipped interface properties with every mode bar key given another value than it ships with.
QVariantMap propertiesWithOtherBarLook()
{
    // If the plist cannot be read the map starts empty. Every key in the table below is then
    // reported as not shipped, instead of the test passing on the substitutes alone.
    const auto shipped = QXPropertyList::readFile(testsupport::sourceDir() + "/Resources/UIProperties.plist");
    QVariantMap properties = shipped ? shipped->toMap() : QVariantMap();
    // The numbers all differ from one another, so a measured value points to one key: 11 can only
    // be the group spacing and 17 only the wide one. Keep them distinct when adding a key, or a
    // bar that reads the wrong key would pass.
    const QVariantMap other {
        { "QXModeBarBackgroundColorKey", "#103050" },
        { "QXModeBarButtonColorKey", "#204060" },
        { "QXModeBarButtonHeightKey", 21.0 },
        { "QXModeBarButtonHoverColorKey", "#405070" },
        { "QXModeBarButtonPushedColorKey", "#c03030" },
        { "QXModeBarButtonPushedFontColorKey", "#ffffff" },
        { "QXModeBarFontSizeKey", 12.0 },
        { "QXModeBarGroupSpacingKey", 11.0 },
        { "QXModeBarHeightKey", 50.0 },
        { "QXModeBarHorizontalMarginKey", 14.0 },
        { "QXModeBarPaddedButtonHeightKey", 29.0 },
        { "QXModeBarPaddedHorizontalMarginKey", 15.0 },
        { "QXModeBarPaddedSpacingKey", 5.0 },
        { "QXModeBarPaddedVerticalMarginKey", 7.0 },
        { "QXModeBarPictogramButtonWidthKey", 31.0 },
        { "QXModeBarSpacingKey", 9.0 },
        { "QXModeBarStandardButtonWidthKey", 61.0 },
        { "QXModeBarTextColorKey", "#30c030" },
        { "QXModeBarValueButtonWidthKey", 49.0 },
        { "QXModeBarWideGroupSpacingKey", 17.0 },
    };
    for (auto it = other.begin(); it != other.end(); ++it) {
        EXPECT_TRUE(properties.contains(it.key())) << it.key().toStdString() << " is not shipped";
        // A substitute equal to the shipped value would prove nothing, because a bar with that
        // value written into its code would still match. If the shipped look changes to one of
        // these values, pick another here.
        EXPECT_NE(properties.value(it.key()), it.value()) << it.key().toStdString();
        properties.insert(it.key(), it.value());
    }
    return properties;
}

// The widths of the fixed gaps in the bar's row.
QSet<int> gapWidths(QLayout* layout)
{
    // Only the items directly in this layout are looked at, not those of nested layouts. Spacers
    // that stretch horizontally are skipped, since their width says nothing about a gap, and the
    // ordinary spacing between widgets is not an item, so it never shows up here.
    QSet<int> widths;
    for (int i = 0; i < layout->count(); ++i)
        if (QSpacerItem* spacer = layout->itemAt(i)->spacerItem();
            spacer && !(spacer->expandingDirections() & Qt::Horizontal))
            widths.insert(spacer->sizeHint().width());
    return widths;
}

// The part is there exactly when the bar has it.
void expectPart(const BarCase& bar, Parts part, bool shown, const char* what)
{
    // The comparison works both ways, so an extra part fails just as a missing one does. Denoise
    // has only WideGap, 2, and 2 & 1 is 0, so finding an ordinary gap of 11 in it is an error.
    EXPECT_EQ(shown, (bar.parts & part) != 0) << what;
}

TEST_F(ModeBarTest, EveryBarTakesItsMetricsAndColoursFromTheInterfaceProperties)
{
    const auto document = openImage();
    ASSERT_TRUE(document);
    KRCommon::setUIProperties(propertiesWithOtherBarLook());
    // The properties are shared by the whole process. The destructor also runs when an assertion
    // returns early, so later tests get the shipped look back either way.
    struct Restore {
        ~Restore()
        {
            KRCommon::loadUIPropertiesFromFile(testsupport::sourceDir() + "/Resources/UIProperties.plist");
        }
    } restore;
    // These sit on the option bar's own background with padding; every other bar is a band.
    const QSet<QByteArray> padded { "transform", "denoise", "crop", "dodge-burn" };
    forEveryBar(document, [&](const BarCase& bar, QWidget* view) {
        ASSERT_TRUE(view->layout());
        const QList<QXButton*> buttons = view->findChildren<QXButton*>();
        ASSERT_FALSE(buttons.isEmpty());
        const auto hasButton = [&](const std::function<bool(QXButton*)>& test) {
            return std::any_of(buttons.begin(), buttons.end(), test);
        };
        // From here on the parts are recognised by the substituted numbers: 11 and 17 for gaps, 61
        // and 49 for button widths, 31 by 21 for the pictogram.
        expectPart(bar, Gap, gapWidths(view->layout()).contains(11), "gap");
        expectPart(bar, WideGap, gapWidths(view->layout()).contains(17), "wide gap");
        expectPart(bar, StandardButton, hasButton([](QXButton* b) { return b->minimumWidth() == 61; }),
            "standard button");
        expectPart(
            bar, ValueButton, hasButton([](QXButton* b) { return b->minimumWidth() == 49; }), "value button");
        expectPart(
            bar, Pictogram, hasButton([](QXButton* b) { return b->size() == QSize(31, 21); }), "pictogram");
        // Only labels placed directly on the bar count as its title, so a label inside one of its
        // controls cannot be mistaken for it.
        const auto titles = view->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        const bool title = std::any_of(titles.begin(), titles.end(), [](QLabel* label) {
            // A style sheet's font and colour reach a widget when it is polished, so this comes
            // before they are read.
            label->ensurePolished();
            return label->font().pointSizeF() == 12.0
                && label->palette().color(QPalette::WindowText) == QColor(0x30, 0xc0, 0x30);
        });
        expectPart(bar, Title, title, "title");
        if (padded.contains(bar.name)) {
            EXPECT_EQ(view->layout()->contentsMargins(), QMargins(15, 7, 15, 7));
            if (QByteArray(bar.name) != "denoise") { // its few controls sit wider apart
                EXPECT_EQ(view->layout()->spacing(), 5);
            }
            for (QXButton* button : buttons)
                EXPECT_EQ(button->minimumHeight(), 29) << button->text().toStdString();
            // This leaves the callback for this bar only. The checks below are for the bands,
            // which have a fixed height and no vertical margin.
            return;
        }
        EXPECT_EQ(view->height(), 50);
        EXPECT_EQ(view->layout()->contentsMargins(), QMargins(14, 0, 14, 0));
        EXPECT_EQ(view->layout()->spacing(), 9);
        // The point lies within the left margin of 14, where the layout puts no control, so the
        // pixel is the bar's background.
        EXPECT_EQ(view->grab().toImage().pixelColor(1, 1), QColor(0x10, 0x30, 0x50));
        const auto textButton = std::find_if(buttons.begin(), buttons.end(),
            [](QXButton* button) { return button->fontColor() == QColor(0x30, 0xc0, 0x30); });
        // Guards the dereferences below: with no button in the substituted text colour the
        // iterator is the end of the list.
        ASSERT_NE(textButton, buttons.end());
        EXPECT_EQ((*textButton)->height(), 21);
        EXPECT_EQ((*textButton)->font().pointSizeF(), 12.0);
    });
}

} // namespace
