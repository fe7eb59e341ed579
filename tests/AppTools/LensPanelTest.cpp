// The lens-and-transform panel in the real window: the group and title of each mode, the grid
// requests of the watched sliders, Reset of the shown group only, re-binding on re-entry and
// rebuilding for a group of another shape; and the lens-profile answer.
#include "tests/AppTools/TransformToolsTestSupport.h"

#include "Classes/Document/Periphery/Debug/QXLcpModel.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "QXCore/ImageProcessing/QXImageProcessorProtocol.h"
#include "Classes/Panels/Effects/AdjustList/QXAdjustListViewController.h"
#include "Classes/Panels/Effects/EffectPanel/QXEffectViewModel.h"
#include "Classes/Panels/Effects/Params/QXParamViewController.h"
#include "Classes/Tools/Lens/QXLensAndTransformAdjustVC.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Platform/QXNotificationObserver.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectParametersGroup.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using mainviewtest::waitForMode;
using transformtest::TransformToolsTest;

namespace {

// Drives the panel through a document's app state and reads it back as lists of identifiers, so a
// test can compare what is shown with what the effect holds.
class LensPanelTest : public TransformToolsTest {
protected:
    // Walks the main view's widgets to the first adjust list and casts the panel that list holds.
    // The result is null both when there is no list and when the list holds a panel of another
    // type, so tests assert on it before use.
    QXLensAndTransformAdjustVC* panelOf(const std::shared_ptr<QXDocument>& document)
    {
        for (QWidget* child : mainviewtest::mainViewOf(document)->findChildren<QWidget*>())
            if (auto* list = dynamic_cast<QXAdjustListViewController*>(child))
                return dynamic_cast<QXLensAndTransformAdjustVC*>(list->lensCorrectionVC());
        return nullptr;
    }

    // Asks the app state for the mode and waits up to ten seconds for it to arrive. The extra 300
    // ms are spent even after a timeout; the result tells only whether the mode was reached.
    bool enter(const std::shared_ptr<QXDocument>& document, quint64 mode)
    {
        auto& state = *document->appState();
        state.transitStartWithRelease(mode);
        const bool entered = waitForMode(state, mode, 10000);
        testsupport::spinEventLoop(300); // the slide
        return entered;
    }

    // Keeps the order of the list, so comparing two results checks the sequence as well as the
    // contents.
    static QStringList identifiers(const QList<QXParamViewController*>& controllers)
    {
        QStringList names;
        for (const auto* controller : controllers)
            names << controller->parameter()->identifier();
        return names;
    }

    static QStringList identifiers(const QList<std::shared_ptr<QXIPParameter>>& parameters)
    {
        QStringList names;
        for (const auto& parameter : parameters)
            names << parameter->identifier();
        return names;
    }

    // Returns null when no parameter carries the identifier, so callers assert on the result
    // before dereferencing it.
    static std::shared_ptr<QXIPParameter> find(const QList<std::shared_ptr<QXIPParameter>>& parameters, const QString& id)
    {
        for (const auto& parameter : parameters)
            if (parameter->identifier() == id)
                return parameter;
        return nullptr;
    }
};

} // namespace

TEST_F(LensPanelTest, EachModeShowsItsGroupAndTitle)
{
    const auto document = openSettled(600, 400);
    ASSERT_TRUE(document);
    QXLensAndTransformAdjustVC* panel = panelOf(document);
    ASSERT_TRUE(panel) << "the tools' panel replaces the stand-in";

    ASSERT_TRUE(enter(document, QXModeFilterLensCorrection));
    EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("Lens Correction"));
    EXPECT_EQ(panel->shownContainer(), panel->lensContainer());
    const auto lens = panel->lensParams();
    ASSERT_FALSE(lens.isEmpty());
    EXPECT_TRUE(identifiers(lens).contains(QStringLiteral("Distortion")));
    EXPECT_EQ(identifiers(panel->lensVCs()), identifiers(lens)) << "every parameter of the first group, in order";
    EXPECT_TRUE(panel->isVisible());

    // The tests pass through the hand mode between two tool modes, so each tool is entered afresh.
    ASSERT_TRUE(enter(document, QXModeHand));
    ASSERT_TRUE(enter(document, QXModeFilterTransform));
    EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("Transform"));
    EXPECT_EQ(panel->shownContainer(), panel->transformContainer());
    EXPECT_EQ(identifiers(panel->transformVCs()), identifiers(panel->transformParams()));
    EXPECT_TRUE(identifiers(panel->transformParams()).contains(QStringLiteral("Vertical")));
}

TEST_F(LensPanelTest, WatchedSlidersAskForTheGridOnlyInTheirModes)
{
    const auto document = openSettled(600, 400);
    ASSERT_TRUE(document);
    QXLensAndTransformAdjustVC* panel = panelOf(document);
    ASSERT_TRUE(panel);
    // Filled by reference from the observer below, so it has to be declared first and outlive it.
    QList<bool> posted;
    QXNotificationObserver observer(QXLensAndTransformAdjustVC::kQXSliderViewHighlightedNotification,
                                    document->documentObject(), [&](const QXNotification& n) {
                                        posted << n.userInfo.value(QXLensAndTransformAdjustVC::kHighlightedKey).toBool();
                                    });
    ASSERT_TRUE(enter(document, QXModeFilterLensCorrection));
    for (const auto* controller : panel->lensVCs()) {
        const bool watched = controller->parameter()->identifier() == QStringLiteral("Distortion");
        // Checked in both directions: Distortion must have a callback and every other lens slider
        // must have none.
        EXPECT_EQ(bool(controller->highlightedCallback()), watched) << controller->parameter()->identifier().toStdString();
        if (!watched)
            continue;
        // Called directly in place of a real hover or drag, once for the start of the highlight
        // and once for its end.
        controller->highlightedCallback()(true);
        controller->highlightedCallback()(false);
    }
    // One true and one false in all, so exactly one lens slider posted. No event loop runs between
    // the calls and this check, so the notification has to be delivered synchronously.
    EXPECT_EQ(posted, QList<bool>({ true, false }));

    ASSERT_TRUE(enter(document, QXModeHand));
    ASSERT_TRUE(enter(document, QXModeFilterTransform));
    posted.clear();
    // Unlike the lens group, every transform slider must be watched; each is called once, so the
    // number of posts must equal the number of sliders.
    for (const auto* controller : panel->transformVCs()) {
        ASSERT_TRUE(controller->highlightedCallback()) << controller->parameter()->identifier().toStdString();
        controller->highlightedCallback()(true);
    }
    EXPECT_EQ(posted.size(), panel->transformVCs().size());

    ASSERT_TRUE(enter(document, QXModeHand));
    // Cleared after the mode change, so that anything posted on the way out of the transform mode
    // is not counted.
    posted.clear();
    ASSERT_FALSE(panel->transformVCs().isEmpty());
    // The callback stays installed after the mode is left, so the mode has to be tested when it is
    // called, not only when it is installed.
    panel->transformVCs().first()->highlightedCallback()(true);
    EXPECT_TRUE(posted.isEmpty()) << "outside 1007 and 1008 nothing is asked";
}

TEST_F(LensPanelTest, ResetPutsBackOnlyTheShownGroup)
{
    const auto document = openSettled(600, 400);
    ASSERT_TRUE(document);
    QXLensAndTransformAdjustVC* panel = panelOf(document);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(enter(document, QXModeFilterTransform));
    // Read while the transform group is shown: the panel gives out the parameters of both groups
    // whichever one is visible.
    const auto distortion = find(panel->lensParams(), QStringLiteral("Distortion"));
    const auto vertical = find(panel->transformParams(), QStringLiteral("Vertical"));
    ASSERT_TRUE(distortion && vertical);
    // Halfway from the default to the maximum: a default of 0 and a maximum of 100 would give 50.
    // It depends on the limits and not on the current value, so calling it again after Reset
    // yields the same number to compare with.
    const auto changed = [](const QXIPParameter& p) { return p.defaultValue() + (p.maxValue() - p.defaultValue()) / 2; };
    distortion->setValue(changed(*distortion));
    settle(document);
    vertical->setValue(changed(*vertical));
    settle(document);
    // Without a real change beforehand, the check after Reset would pass even if the button did
    // nothing.
    ASSERT_NE(vertical->value(), vertical->defaultValue());

    QTest::mouseClick(panel->resetButton(), Qt::LeftButton);
    settle(document);
    EXPECT_EQ(vertical->value(), vertical->defaultValue());
    EXPECT_EQ(distortion->value(), changed(*distortion)) << "the lens group is not shown";
}

TEST_F(LensPanelTest, ReentryRebindsAndAnotherShapeRebuilds)
{
    const auto document = openSettled(600, 400);
    ASSERT_TRUE(document);
    QXLensAndTransformAdjustVC* panel = panelOf(document);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(enter(document, QXModeFilterLensCorrection));
    // Holds the controller pointers themselves, so the later comparison proves reuse and not just
    // equal identifiers. They are not touched again once the shorter group has forced a rebuild.
    const QList<QXParamViewController*> first = panel->lensVCs();
    ASSERT_FALSE(first.isEmpty());

    // A second image layer: its own lens effect, the same group shape.
    const auto layer = addImageLayer(document, 300, 200);
    ASSERT_TRUE(layer);
    ASSERT_TRUE(enter(document, QXModeHand));
    ASSERT_TRUE(enter(document, QXModeFilterLensCorrection));
    EXPECT_EQ(panel->lensVCs(), first) << "the same controllers";
    ASSERT_EQ(panel->viewModel()->layer(), layer->developLayer());
    // Compares parameter objects, because both layers' parameters have the same identifiers and a
    // stale binding would go unnoticed by name.
    for (qsizetype i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i]->parameter(), panel->lensParams()[i]) << "bound to the new layer's parameters";

    // An effect whose first group is shorter: made anew, no read past the list.
    const auto effect = panel->lensCorrectionEffect();
    ASSERT_TRUE(effect);
    auto groups = effect->groups();
    // The group is copied before it is shortened, since the effect's list holds shared pointers
    // and editing in place would change the original group too. The copy still shares the first
    // three parameter objects.
    auto shorter = std::make_shared<QXIPEffectParametersGroup>(*groups.first());
    shorter->setParameters(groups.first()->parameters().mid(0, 3));
    groups[0] = shorter;
    effect->setGroups(groups);
    // Handing over a new view model makes the panel compare shapes without a mode change.
    auto viewModel = std::make_shared<QXEffectViewModel>(panel->mainModel());
    viewModel->setLayer(layer->developLayer());
    viewModel->setEffect(effect);
    panel->setViewModel(viewModel);
    ASSERT_EQ(panel->lensVCs().size(), 3);
    EXPECT_EQ(identifiers(panel->lensVCs()), identifiers(shorter->parameters()));
    // Counts direct children of the container, so an old controller still parented there would
    // raise the number above three even if the panel's own list were right.
    qsizetype shown = 0;
    for (QObject* child : panel->lensContainer()->children())
        shown += dynamic_cast<QXParamViewController*>(child) ? 1 : 0;
    EXPECT_EQ(shown, 3) << "the old controls are gone";
}

TEST_F(LensPanelTest, LcpModelAnswersNoWithoutAProcessorOrSummary)
{
    EXPECT_FALSE(QXLcpModel(nullptr).lcpAvailable());
    // An empty argument map yields a processor with no image loaded, which covers the case between
    // a null processor and one with a picture.
    const auto empty = std::dynamic_pointer_cast<QXRavxProcessor>(
        QXInjectorService::shared().makeInstanceByProtocol<QXImageProcessorProtocol>(QVariantMap {}));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(QXLcpModel(empty).lcpAvailable()) << "no image, no summary";
}
