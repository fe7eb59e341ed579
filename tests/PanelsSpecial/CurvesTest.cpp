/*
 * Drives the curve editor at two levels: first the bare view, through presses, drags and releases
 * given in view points, then the whole panel bound to an effect in a test document. The view tests
 * read the knots, the active index and the power straight back from the view. The panel tests also
 * check what an edit leaves in the effect's parameter and in the undo level, so they settle the
 * document after an edit before reading either.
 */
#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"

#include "Classes/Panels/Special/Curves/QXCurveEffectViewController.h"
#include "Classes/Panels/Special/Curves/QXCurveView.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <gtest/gtest.h>

using namespace effectpanelstest;

namespace {
// The view point (y up) of a relative point of the edit area.
QPointF at(double x, double y)
{
    return QXCurveView::convertRelativePoint({ x, y }, QXCurveView::curveBounds());
}
// Index 1 is the middle arrow. The rectangle is asked for at each use because the arrow moves with
// the power and the end knots, so a point kept from before a change could miss it.
QPointF arrow(const QXCurveView& view, int index)
{
    return view.rectForAdjusterIndex(index).center();
}
} // namespace

TEST(CurveViewTest, AClickBetweenTheEndsAddsAKnotThatTheSameGestureDrags)
{
    QXCurveView view;
    int changes = 0;
    view.setAction([&](QXCurveView*) { ++changes; });
    view.leftMouseDown(at(0.5, 0.3), 1);
    ASSERT_EQ(view.knots().size(), 3);
    EXPECT_EQ(view.activeKnotIndex(), 1);
    view.leftMouseDragged(at(0.55, 0.7));
    view.leftMouseUp(at(0.55, 0.7));
    EXPECT_NEAR(view.knots()[1].x(), 0.55, 0.01);
    EXPECT_NEAR(view.knots()[1].y(), 0.7, 0.01);
    // One call for the whole gesture is not enough: the press that adds the knot and the drag that
    // moves it both change the curve.
    EXPECT_GT(changes, 1);

    // Outside the ends or with ten knots nothing is added.
    QXCurveView ends;
    // With the ends at 0.2 and 0.8, the presses at 0.1 and 0.9 fall outside the curve, one on each
    // side.
    ends.setKnots({ { 0.2, 0 }, { 0.8, 1 } }, 0.5);
    ends.leftMouseDown(at(0.1, 0.5), 1);
    ends.leftMouseUp(at(0.1, 0.5));
    ends.leftMouseDown(at(0.9, 0.5), 1);
    ends.leftMouseUp(at(0.9, 0.5));
    EXPECT_EQ(ends.knots().size(), 2);
    QList<QPointF> ten { { 0, 0 } };
    for (int i = 1; i < 9; ++i)
        ten << QPointF(i / 9.0, i / 9.0);
    // Two corners and eight interior knots at i / 9 make ten. They lie on the diagonal, so the
    // press at (0.5, 0.1) hits none of them and could only ask for an eleventh.
    ten << QPointF(1, 1);
    QXCurveView full;
    full.setKnots(ten, 0.5);
    full.leftMouseDown(at(0.5, 0.1), 1);
    EXPECT_EQ(full.knots().size(), 10);
}

TEST(CurveViewTest, DoubleClicksResetKnotsAndThePower)
{
    QXCurveView view;
    view.setKnots({ { 0.1, 0.2 }, { 0.5, 0.6 }, { 0.9, 0.8 } }, 0.5);
    // The second argument is the click count, and 2 makes this press a double click.
    view.leftMouseDown(at(0.5, 0.6), 2);
    view.leftMouseUp(at(0.5, 0.6));
    EXPECT_EQ(view.knots().size(), 2) << "an interior knot goes";
    view.leftMouseDown(at(0.1, 0.2), 2);
    view.leftMouseUp(at(0.1, 0.2));
    EXPECT_EQ(view.knots().first(), QPointF(0, 0)) << "an end knot goes home";

    view.setPower(0.3);
    view.leftMouseDown(arrow(view, 1), 2);
    view.leftMouseUp(arrow(view, 1));
    EXPECT_DOUBLE_EQ(view.power(), 0.5);
}

TEST(CurveViewTest, KnotMovesHonourTheColumnTheEndsAndTheCorner)
{
    QXCurveView view;
    view.setKnots({ { 0, 0 }, { 0.3, 0.3 }, { 0.6, 0.6 }, { 1, 1 } }, 0.5);
    // Into the 11-point column of the neighbour: refused.
    view.leftMouseDown(at(0.3, 0.3), 1);
    // Three points to the right of the neighbour at x 0.6 is still inside its column. The height
    // of 0.2 does not help: the knot keeps both old coordinates.
    view.leftMouseDragged(at(0.6, 0.2) + QPointF(3, 0));
    EXPECT_EQ(view.knots()[1], QPointF(0.3, 0.3));
    // Past an end knot: refused; past a neighbour: reordered.
    view.leftMouseDragged(QPointF(204, at(0, 0.2).y()));
    EXPECT_EQ(view.knots()[1], QPointF(0.3, 0.3));
    // The refused moves did not end the drag. Now the knot passes its neighbour at 0.6, so it goes
    // from index 1 to 2, and the active index has to follow it.
    view.leftMouseDragged(at(0.8, 0.2));
    EXPECT_EQ(view.activeKnotIndex(), 2);
    EXPECT_NEAR(view.knots()[2].x(), 0.8, 0.01);
    // A release far outside removes a knot made by an earlier press.
    view.leftMouseUp(QPointF(100, 260));
    EXPECT_EQ(view.knots().size(), 3);

    // A knot made by this press survives a release outside.
    view.leftMouseDown(at(0.45, 0.9), 1);
    ASSERT_EQ(view.knots().size(), 4);
    view.leftMouseUp(QPointF(100, 260));
    EXPECT_EQ(view.knots().size(), 4);

    QXCurveView corner;
    corner.leftMouseDown(at(0, 0), 1);
    corner.leftMouseDragged(QPointF(-50, -50));
    corner.leftMouseUp(QPointF(-50, -50));
    // However far outside the pointer goes, the first knot stops one point inside the corner on
    // both axes: 1 / 199, about 0.005, and not 0.
    EXPECT_DOUBLE_EQ(corner.knots().first().x(), 1.0 / 199);
    EXPECT_DOUBLE_EQ(corner.knots().first().y(), 1.0 / 199);
}

TEST(CurveViewTest, EndKnotMovesRescaleTheInteriorKnots)
{
    QXCurveView view;
    view.setKnots({ { 0, 0 }, { 0.5, 0.5 }, { 1, 1 } }, 0.5);
    // The right end goes from 1 to 0.8, so the interior x shrinks in proportion: 0.5 * 0.8 = 0.4.
    ASSERT_TRUE(view.moveKnotAnIndex(2, { 0.8, 1 }));
    EXPECT_NEAR(view.knots()[1].x(), 0.4, 1e-9);
    // An end move that would bring the middle arrow within 0.05 of an end moves the arrow;
    // one that leaves no room for it is refused.
    view.setPower(0.1);
    ASSERT_TRUE(view.moveKnotAnIndex(0, { 0.5, 0 }));
    // The ends are now 0.5 and 0.8, a span of 0.3. A power of 0.1 would put the arrow at 0.53, too
    // close to the left end, so it goes to 0.55, which is 0.05 / 0.3 of the span, about 0.167.
    EXPECT_NEAR(view.power(), 0.05 / 0.3, 1e-9);
    // Between 0.78 and 0.8 there is only 0.02, less than the 0.05 needed on each side of the
    // arrow. The move returns false and leaves the knots as they were.
    EXPECT_FALSE(view.moveKnotAnIndex(0, { 0.78, 0 }));
    EXPECT_EQ(view.knots().first(), QPointF(0.5, 0));
}

// Dragged past an end knot, the middle arrow pushes that end ahead of it, keeping 0.05 between
// them; the power follows the arrow between the ends as they are then.
TEST(CurveViewTest, TheMiddleArrowPushesAnEndKnotAheadOfIt)
{
    // In the left case the arrow at 0.2 pushes the end from 0.3 to 0.15. The span becomes 0.85 and
    // the arrow sits 0.05 into it, so the power is 0.05 / 0.85. On the right the end goes to 0.85
    // and the power is 0.8 / 0.85. Only the x of an end changes.
    const struct {
        const char* name;
        QList<QPointF> knots;
        double arrowAt;
        QList<QPointF> pushed;
        double power;
    } cases[] = {
        { "left", { { 0.3, 0 }, { 1, 1 } }, 0.2, { { 0.15, 0 }, { 1, 1 } }, 0.05 / 0.85 },
        { "right", { { 0, 0 }, { 0.7, 1 } }, 0.8, { { 0, 0 }, { 0.85, 1 } }, 0.8 / 0.85 },
        { "between the ends: nothing pushed", { { 0.2, 0 }, { 0.8, 1 } }, 0.5, { { 0.2, 0 }, { 0.8, 1 } }, 0.5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QXCurveView view;
        view.setKnots(c.knots, 0.5);
        view.leftMouseDown(arrow(view, 1), 1);
        view.leftMouseDragged(QPointF(5 + 199 * c.arrowAt, arrow(view, 1).y()));
        view.leftMouseUp(QPointF(5 + 199 * c.arrowAt, arrow(view, 1).y()));
        ASSERT_EQ(view.knots().size(), c.pushed.size());
        for (qsizetype i = 0; i < c.pushed.size(); ++i) {
            EXPECT_NEAR(view.knots()[i].x(), c.pushed[i].x(), 1e-9) << i;
            EXPECT_NEAR(view.knots()[i].y(), c.pushed[i].y(), 1e-9) << i;
        }
        EXPECT_NEAR(view.power(), c.power, 1e-9);
    }
}

namespace {
struct CurvesPanel {
    CurvesPanel()
    {
        filter = doc.addFilter(QStringLiteral("CurveAdjustmentLayer"));
        effect = effectOf(filter, QStringLiteral("RAVXCurveEffect"));
        binding = bindEffect(doc, filter, effect);
        panel.setViewModel(binding.viewModel);
        panel.loadViewIfNeeded();
    }
    // An empty list can mean that the parameter has no data or that its data is no list. A test
    // that must tell these apart asks optionalData() itself.
    QVariantList stored(int index) const
    {
        const auto data = effect->parameters()[index]->optionalData();
        return data ? data->toList() : QVariantList();
    }
    // Members are destroyed in reverse order, so the panel goes first and the document it was
    // bound to goes last.
    TestDocument doc;
    std::shared_ptr<QXIPLayer> filter;
    std::shared_ptr<QXIPEffect> effect;
    EffectBinding binding;
    QXCurveEffectViewController panel;
};
} // namespace

TEST(CurvesPanelTest, AFreshEffectShowsFourIdentityCurvesWithRGBChosen)
{
    CurvesPanel f;
    ASSERT_TRUE(f.effect);
    ASSERT_EQ(f.panel.curves().size(), 4);
    for (const auto& curve : f.panel.curves())
        EXPECT_TRUE(curve.isIdentical());
    EXPECT_TRUE(f.panel.channelButton(0)->pushed());
    EXPECT_EQ(f.panel.sourceCurveIndex(), 0);
    EXPECT_DOUBLE_EQ(f.panel.preferredContentSize().height(), 258);
}

TEST(CurvesPanelTest, CurveEditsAreStoredAsNumbersAndTheDefaultAsNoData)
{
    CurvesPanel f;
    QXCurveView* view = f.panel.curveView();
    const quint64 start = f.doc.level();
    // A press that moves nothing registers nothing.
    view->leftMouseDown(at(1, 1), 1);
    view->leftMouseUp(at(1, 1));
    f.doc.settle();
    EXPECT_EQ(f.doc.level(), start);

    view->leftMouseDown(at(1, 1), 1);
    view->leftMouseDragged(at(1, 0.8));
    view->leftMouseUp(at(1, 0.8));
    f.doc.settle();
    const QVariantList stored = f.stored(0);
    // The list is the power followed by x and y of each knot, so two knots give 1 + 2 * 2 = 5
    // numbers and a valid list has an odd length.
    ASSERT_EQ(stored.size(), 5);
    EXPECT_EQ(stored.mid(0, 4), (QVariantList { 0.5, 0.0, 0.0, 1.0 }));
    EXPECT_NEAR(stored.last().toDouble(), 0.8, 0.01);
    EXPECT_GT(f.doc.level(), start);

    view->leftMouseDown(at(1, 0.8), 1);
    view->leftMouseDragged(at(1, 1));
    view->leftMouseUp(at(1, 1));
    f.doc.settle();
    EXPECT_FALSE(f.effect->parameters()[0]->optionalData()) << "back at the default: no data";
}

TEST(CurvesPanelTest, BadDataReadsAsIdentityAndUndoRedrawsAnotherChannel)
{
    const auto even = std::make_shared<QXIPParameter>();
    // Four numbers are a power and one and a half knots. The whole list is rejected, so the power
    // reads as the default 0.5 and not as the 0.3 that stands first.
    even->setOptionalData(QVariant(QVariantList { 0.3, 0.0, 0.0, 1.0 }), QXIPParameter::OptionalDataNumbers);
    EXPECT_TRUE(QXCurveEffectViewController::createCurveWithParameter(even).isIdentical());
    EXPECT_DOUBLE_EQ(QXCurveEffectViewController::createCurveWithParameter(even).power(), 0.5);
    // Five numbers would be a valid count, but text data is not parsed as a curve.
    even->setOptionalData(QVariant(QStringLiteral("0.3 0 0 1 1")), QXIPParameter::OptionalDataText);
    EXPECT_TRUE(QXCurveEffectViewController::createCurveWithParameter(even).isIdentical());

    CurvesPanel f;
    f.panel.changeCurve(f.panel.channelButton(1));
    QXCurveView* view = f.panel.curveView();
    view->leftMouseDown(at(0.5, 0.7), 1);
    view->leftMouseUp(at(0.5, 0.7));
    f.doc.settle();
    ASSERT_EQ(f.panel.curves()[1].controlPoints().size(), 3);
    // Another channel is shown when the undo comes. The undo must still update the curve kept for
    // channel 1, and must not switch the panel back to it.
    f.panel.changeCurve(f.panel.channelButton(2));
    f.doc.history->undo();
    f.doc.settle();
    EXPECT_EQ(f.panel.curves()[1].controlPoints().size(), 2) << "the red curve follows the undo";
    EXPECT_EQ(f.panel.sourceCurveIndex(), 2);
}
