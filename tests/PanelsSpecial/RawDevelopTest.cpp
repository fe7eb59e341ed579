/*
 * Checks the raw develop panel against DNG and JPEG documents written for each test: which rows
 * show, where they sit, how tall the panel is, and what its sliders and white balance presets do.
 * Several tests hand one panel from document to document and compare later positions with those
 * measured for the first RAW, so the order of opening matters. Geometry is read after the layout
 * has been activated, because rows are hidden and shown between measurements. The last test works
 * without the develop panel and binds a white balance controller directly to a filter.
 */
#include "tests/PanelsSpecial/Support/RawDocumentTestSupport.h"

#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"
#include "Classes/Panels/Special/RawDevelop/QXDCPParameterViewController.h"
#include "Classes/Panels/Special/WhiteBalance/QXColorTemperatureEffectViewController.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "Frameworks/QXServices/UI/Controls/QXSSegmentedControl.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXNotificationObserver.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <QEnterEvent>
#include <QLayout>
#include <QStackedWidget>

using namespace filepanelstest;
using namespace rawdocumenttest;

namespace {

using Panel = QXRawDevelopViewController;

// Where a row sits in its tab once the tab's column is laid out.
int rowTop(Panel* panel, const QString& identifier)
{
    QXContainer* container = panel->containerFor(identifier);
    QWidget* page = container->parentWidget();
    // Qt normally applies layout changes when a posted event is handled. Forcing it here keeps y()
    // from returning the position a row had before another one was hidden.
    page->layout()->activate();
    return container->y();
}

// Asks whether the row itself is hidden, relative to its own page. Plain isVisible() would also be
// false for a row whose tab is in the background or whose window is not showing.
bool shows(Panel* panel, const QString& identifier)
{
    QXContainer* container = panel->containerFor(identifier);
    return container->isVisibleTo(container->parentWidget());
}

class RawDevelopTest : public RawDocumentTest { };

} // namespace

TEST_F(RawDevelopTest, RawOnlyRowsLeaveForAJpegAndComeBackForTheNextRawImage)
{
    const auto raw = open(writeDng(QStringLiteral("mosaic.dng")));
    ASSERT_TRUE(raw);
    Panel* panel = showPanel(raw);
    ASSERT_EQ(panel->segmentedControl()->segmentTitles(), (QStringList { "Adjust", "Lens", "Transform" }));
    EXPECT_TRUE(panel->tabConfigured(Panel::AdjustTab));
    EXPECT_FALSE(panel->tabConfigured(Panel::LensTab)) << "a tab is built the first time it shows";
    EXPECT_TRUE(shows(panel, QStringLiteral("dcp")));
    EXPECT_TRUE(panel->dcpParameterViewController()->mainModel());
    ASSERT_TRUE(panel->colorTempViewController());
    EXPECT_TRUE(panel->colorTempViewController()->temperatureParameter());
    // Baseline for the JPEG and the second RAW below, as is the Distortion position taken on the
    // Lens tab.
    const int exposureRaw = rowTop(panel, QStringLiteral("Exposure"));
    panel->onChangeSelectedSegment(Panel::LensTab);
    EXPECT_TRUE(panel->tabConfigured(Panel::LensTab));
    EXPECT_TRUE(shows(panel, QStringLiteral("AutoLensCorrectionOn")));
    const int distortionRaw = rowTop(panel, QStringLiteral("Distortion"));

    const auto jpeg = open(writeJpeg(QStringLiteral("photo.jpg")));
    ASSERT_TRUE(jpeg);
    // Passing the existing panel tests a change of document on a panel that is already built, with
    // its Lens tab open.
    showPanel(jpeg, panel);
    // The change of document goes back to the first tab and forgets that the Lens tab was built,
    // so that tab has to be selected again before its rows are checked.
    EXPECT_EQ(panel->tabView()->currentIndex(), int(Panel::AdjustTab));
    EXPECT_FALSE(panel->tabConfigured(Panel::LensTab));
    EXPECT_FALSE(shows(panel, QStringLiteral("dcp")));
    EXPECT_FALSE(panel->dcpParameterViewController()->mainModel());
    // The profile row lies above Exposure, so hiding it must close the gap completely and not
    // leave a blank strip.
    EXPECT_EQ(rowTop(panel, QStringLiteral("Exposure")), exposureRaw - Panel::kDCPRowHeight);
    panel->onChangeSelectedSegment(Panel::LensTab);
    EXPECT_FALSE(shows(panel, QStringLiteral("AutoLensCorrectionOn")));
    EXPECT_FALSE(shows(panel, QStringLiteral("ChromaticAberrationOn")));
    EXPECT_TRUE(shows(panel, QStringLiteral("DefringeOn")));
    // Two check rows are gone above Distortion, the lens correction and the chromatic aberration
    // ones, while Defringe stays. The shift is therefore exactly two check row heights.
    EXPECT_EQ(rowTop(panel, QStringLiteral("Distortion")), distortionRaw - 2 * Panel::kCheckRowHeight);

    const auto second = open(writeDng(QStringLiteral("second.dng")));
    showPanel(second, panel);
    EXPECT_TRUE(shows(panel, QStringLiteral("dcp")));
    // Equality with the first measurement shows that hiding and showing rows leaves no offset
    // behind.
    EXPECT_EQ(rowTop(panel, QStringLiteral("Exposure")), exposureRaw);
    panel->onChangeSelectedSegment(Panel::LensTab);
    EXPECT_TRUE(shows(panel, QStringLiteral("AutoLensCorrectionOn")));
    EXPECT_EQ(rowTop(panel, QStringLiteral("Distortion")), distortionRaw);
}

TEST_F(RawDevelopTest, SlidersDriveTheOverlaysTheGuideGridAndMissingParametersLeaveEmptyRows)
{
    const auto raw = open(writeDng(QStringLiteral("mosaic.dng")));
    Panel* panel = showPanel(raw);
    // Which overlay a slider is expected to handle: white pixels for the two bright-end sliders,
    // black pixels for the two dark-end ones. Exposure expects neither and guards against the
    // flags being set on every slider.
    struct Case {
        const char* identifier;
        bool white, black;
    };
    for (const Case c : { Case { "Highlights", true, false }, Case { "Whites", true, false }, Case { "Shadows", false, true },
             Case { "Blacks", false, true }, Case { "Exposure", false, false } }) {
        auto* slider = dynamic_cast<QXContinuousParamViewController*>(panel->paramViewControllerForIdentifier(QString::fromLatin1(c.identifier)));
        ASSERT_TRUE(slider) << c.identifier;
        EXPECT_EQ(slider->handleWhitePixels(), c.white) << c.identifier;
        EXPECT_EQ(slider->handleBlackPixels(), c.black) << c.identifier;
    }
    // The develop effect has no clarity: its row stays empty.
    EXPECT_FALSE(panel->paramViewControllerForIdentifier(QStringLiteral("Clarity")));
    EXPECT_TRUE(panel->containerFor(QStringLiteral("Clarity"))->findChildren<QXParamViewController*>().isEmpty());

    panel->onChangeSelectedSegment(Panel::TransformTab);
    auto* rotate = dynamic_cast<QXContinuousParamViewController*>(panel->paramViewControllerForIdentifier(QStringLiteral("Rotate")));
    ASSERT_TRUE(rotate && rotate->sliderView());
    QList<bool> posted;
    // Flags are appended as they arrive, so the list checks both the number of notifications and
    // their order.
    QXNotificationObserver observer(Panel::kQXSliderViewHighlightedNotification, raw->documentObject(),
        [&](const QXNotification& n) { posted << n.userInfo.value(Panel::kHighlightedKey).toBool(); });
    // Simulates the pointer passing over the slider without moving the real cursor. sendEvent
    // returns after the widget has handled the event, and the list is read right after, so the
    // panel has to post from within that handling.
    const auto slide = [&] {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(rotate->sliderView(), &enter);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(rotate->sliderView(), &leave);
    };
    const auto develop = developLayer(raw);
    // Set explicitly so that the first pass does not depend on the state the layer was opened in.
    develop->setHidden(false);
    slide();
    EXPECT_EQ(posted, (QList<bool> { true, false }));
    develop->setHidden(true);
    // Without this the true and false from the first pass would still be in the list and the check
    // for silence would fail.
    posted.clear();
    slide();
    EXPECT_TRUE(posted.isEmpty()) << "a hidden layer posts nothing";
}

TEST_F(RawDevelopTest, AnActiveAdjustmentLayerHidesTheTabSwitch)
{
    const auto raw = open(writeDng(QStringLiteral("mosaic.dng")));
    Panel* panel = showPanel(raw);
    panel->layout()->activate();
    EXPECT_TRUE(panel->segmentedControl()->isVisibleTo(panel));
    // Taken while the tab switch still shows, to measure how far the tabs move up once it is
    // hidden.
    const int tabsTop = panel->tabView()->y();
    const auto processor = raw->imageProcessor();
    processor->createLayer();
    processor->setActiveLayer(processor->layers().last(), true);
    settle(raw);
    // Visibility is refreshed first and the layout activated after it; the other way round, the
    // tab view's position would still include the switch.
    panel->updateControlsVisibility();
    panel->layout()->activate();
    EXPECT_FALSE(panel->segmentedControl()->isVisibleTo(panel));
    EXPECT_EQ(panel->tabView()->y(), tabsTop - Panel::kTabSwitchHeight);
}

// The panel is as tall as its tallest tab's shown rows: a JPEG's panel has no room left for the
// profile row or for sliders its develop filter lacks, and a RAW picture after it gets its
// room back.
TEST_F(RawDevelopTest, ThePanelsHeightFollowsTheRowsItShows)
{
    // Finds the lowest edge among the rows showing on the Adjust tab, in the panel's coordinates,
    // so that it can be compared with the panel's height. With no row showing, the result is the
    // top of the tab view.
    const auto lastRowBottom = [](Panel* panel) {
        QWidget* page = panel->tabView()->widget(Panel::AdjustTab);
        page->layout()->activate();
        int bottom = 0;
        // Hidden rows are skipped because a hidden widget keeps its last geometry and could still
        // count as the lowest. Nested containers are left out since their geometry is relative to
        // another parent.
        for (QXContainer* container : page->findChildren<QXContainer*>(Qt::FindDirectChildrenOnly))
            if (container->isVisibleTo(page))
                bottom = std::max(bottom, container->geometry().bottom());
        return panel->tabView()->mapTo(panel, QPoint(0, bottom)).y();
    };
    const auto raw = open(writeDng(QStringLiteral("first.dng")));
    Panel* panel = showPanel(raw);
    panel->layout()->activate();
    const int rawHeight = panel->height();
    EXPECT_EQ(panel->sizeHint().height(), rawHeight) << "the list sizes the row by its hint";
    // Up to 12 pixels may remain under the last row; more would mean that room is still kept for
    // rows that do not show.
    EXPECT_LE(rawHeight - lastRowBottom(panel), 12);

    showPanel(open(writeJpeg(QStringLiteral("photo.jpg"))), panel);
    panel->layout()->activate();
    // An upper bound instead of an equality: the profile row goes in any case, and sliders the
    // JPEG's filter lacks can make the panel shorter still.
    EXPECT_LE(panel->height(), rawHeight - Panel::kDCPRowHeight);
    EXPECT_EQ(panel->sizeHint().height(), panel->height());
    EXPECT_LE(panel->height() - lastRowBottom(panel), 12) << "no empty room under Blacks";

    showPanel(open(writeDng(QStringLiteral("second.dng"))), panel);
    panel->layout()->activate();
    EXPECT_EQ(panel->height(), rawHeight);
}

// The white balance pop-up beside "Pick" lists the develop filter's presets for a RAW and a JPEG
// picture alike; a preset moves the temperature its way and the first one gives the defaults back.
TEST_F(RawDevelopTest, TheWhiteBalancePopUpListsItsPresetsAndAppliesThem)
{
    for (const bool isRaw : { true, false }) {
        SCOPED_TRACE(isRaw ? "RAW" : "JPEG");
        const auto document = open(isRaw ? writeDng(QStringLiteral("balance.dng")) : writeJpeg(QStringLiteral("balance.jpg")));
        ASSERT_TRUE(document);
        Panel* panel = showPanel(document);
        QXColorTemperatureEffectViewController* balance = panel->colorTempViewController();
        ASSERT_TRUE(balance && balance->collectionButton());
        EXPECT_EQ(balance->collectionButton()->text(), QStringLiteral("As Shot"));
        QStringList titles;
        for (const auto& item : balance->collectionMenu()->items())
            titles << item->title();
        // An assertion because the picks below go by index: 4 is Tungsten, 2 is Cloudy and 0 is As
        // Shot. A changed order would make them test the wrong presets.
        ASSERT_EQ(titles, (QStringList { "As Shot", "Daylight", "Cloudy", "Shade", "Tungsten", "Fluorescent" }));

        const auto temperature = balance->temperatureParameter();
        // Read before any preset is applied, since it is the reference for cooler, warmer and the
        // return to the defaults.
        const double asShot = temperature->value();
        balance->collectionSelected(*balance->collectionMenu()->items()[4]);
        EXPECT_EQ(balance->collectionButton()->text(), QStringLiteral("Tungsten"));
        EXPECT_LT(temperature->value(), asShot) << "tungsten light is balanced cooler";
        EXPECT_GT(temperature->value(), temperature->minValue()) << "a step along the scale, not its end";
        balance->collectionSelected(*balance->collectionMenu()->items()[2]);
        EXPECT_GT(temperature->value(), asShot) << "cloudy light is balanced warmer";
        balance->collectionSelected(*balance->collectionMenu()->items()[0]);
        EXPECT_DOUBLE_EQ(temperature->value(), asShot);
        EXPECT_EQ(balance->collectionButton()->text(), QStringLiteral("As Shot"));
    }
}

// With RAW filters switched on, a white balance filter on a RAW picture edits Kelvin: its presets
// are positions on the slider's scale, so each one lands on its light's temperature.
TEST_F(RawDevelopTest, TheRawWhiteBalanceFiltersPresetsGiveTheirLightsTemperature)
{
    const auto document = open(writeDng(QStringLiteral("balance.dng")));
    ASSERT_TRUE(document);
    // The switch is static and would affect filters made by later tests. It is on just while this
    // filter is created and goes off before the next assertion, which could leave the test early.
    QXIPEffectsProvider::setReplaceEffectIDIntoRawID(true);
    const auto active = document->imageProcessor()->activeIPLayer();
    const auto filter = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(
        QStringLiteral("WhiteBalanceAdjustmentLayer"), active);
    QXIPEffectsProvider::setReplaceEffectIDIntoRawID(false);
    ASSERT_TRUE(filter);
    active->addLayer(filter);
    std::shared_ptr<QXIPEffect> effect;
    // With the switch on, the filter must carry the raw effect, whose identifier differs from the
    // plain RAVXWhiteBalanceEffect.
    for (const auto& candidate : filter->effects())
        if (candidate->identifier() == QStringLiteral("RAVXRawWhiteBalanceEffect"))
            effect = candidate;
    ASSERT_TRUE(effect);
    QXColorTemperatureEffectViewController panel;
    panel.initWithMainModel(document->documentObject());
    auto model = std::make_shared<QXEffectViewModel>(document->documentObject());
    model->setEffect(effect);
    model->setLayer(filter);
    panel.setViewModel(model);
    panel.loadViewIfNeeded();
    ASSERT_TRUE(panel.temperatureParameter() && panel.temperatureParameter()->valueMapper());
    struct Case {
        const char* name;
        double kelvin;
    };
    for (const Case c : { Case { "Daylight", 5500 }, Case { "Cloudy", 7500 }, Case { "Shade", 9000 },
             Case { "Tungsten", 2850 }, Case { "Fluorescent", 4000 } }) {
        // Presets are found by title, so their order does not matter here. If a title were
        // missing, nothing would be selected and the button would keep its previous text, failing
        // the next check.
        for (const auto& item : panel.collectionMenu()->items())
            if (item->title() == QLatin1String(c.name))
                panel.collectionSelected(*item);
        EXPECT_EQ(panel.collectionButton()->text(), QLatin1String(c.name));
        // Daylight, for example, passes from 5440 to 5560. The closest two targets, 2850 and 4000,
        // lie 1150 apart, so the tolerance cannot mistake one preset for another.
        EXPECT_NEAR(panel.temperatureParameter()->value(), c.kelvin, 60) << c.name;
    }
}
