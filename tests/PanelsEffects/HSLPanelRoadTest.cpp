/*
 * Follows one edit through the whole HSL panel, from mouse events on a slider to the parameter and
 * the rendered preview, and back again by undo. A document, a filter and a view model are set up
 * first, then the panel is shown in a real window, because the drag needs laid-out, visible
 * controls. The preview and the history level taken before the drag are the reference for both
 * halves of the test.
 */
#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"

#include "Classes/Panels/Effects/EffectPanel/QXEffectViewController.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"
#include "Classes/Panels/Effects/Groups/QXEffectParametersTabGroupsViewController.h"
#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace effectpanelstest;

namespace {

// Pixels of two pictures of the same size that differ by more than a rounding step.
int differingPixels(const QImage& a, const QImage& b)
{
    // Minus one fails both uses below, the lower bound after the drag and the exact 0 after undo,
    // so a changed size cannot pass for a match.
    if (a.size() != b.size())
        return -1;
    // One common format puts the channels of both pictures on the same scale and leaves
    // transparency out of the comparison.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QColor p = x.pixelColor(col, row), q = y.pixelColor(col, row);
            // One channel is enough: 100 against 102 still counts as equal, 100 against 103 as
            // different.
            if (std::abs(p.red() - q.red()) > 2 || std::abs(p.green() - q.green()) > 2
                || std::abs(p.blue() - q.blue()) > 2)
                ++count;
        }
    return count;
}

} // namespace

// The road of one edit: a slider of the HSL panel is dragged, the parameter and the render
// follow, and undo brings both the slider and the pixels back.
TEST(HSLPanelRoadTest, DraggingASliderEditsThePictureAndUndoRestoresIt)
{
    TestDocument doc;
    const auto filter = doc.addFilter(QStringLiteral("HSLAdjustmentLayer"));
    const auto effect = effectOf(filter, QStringLiteral("RAVXHSLEffect"));
    ASSERT_TRUE(effect);
    const EffectBinding models = bindEffect(doc, filter, effect);

    // Declared after the document and the models, so it is destroyed before them and takes the
    // panel, its child, along.
    QWidget window;
    window.resize(280, 640);
    auto* panel = new QXEffectViewController(&window);
    panel->setMainModel(&doc);
    panel->setViewModel(models.viewModel);
    panel->setFixedWidth(280);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QXEffectParametersTabGroupsViewController* tabs = nullptr;
    for (QWidget* row : panel->controllers())
        if (auto* t = dynamic_cast<QXEffectParametersTabGroupsViewController*>(row))
            tabs = t;
    ASSERT_TRUE(tabs);
    // The saturation tab, then its red slider.
    QTest::mouseClick(tabs->segmentedControl(), Qt::LeftButton, {},
        tabs->segmentedControl()->segmentRect(1).center().toPoint());
    ASSERT_FALSE(tabs->controllersModel().isEmpty());
    auto* red = dynamic_cast<QXContinuousParamViewController*>(tabs->controllersModel().first());
    ASSERT_TRUE(red);
    const auto parameter = red->parameter();
    EXPECT_EQ(parameter->identifier(), QStringLiteral("RedSaturation"));
    QXZevraneSliderView* slider = red->sliderView();
    ASSERT_TRUE(slider && slider->isVisible());

    const QImage before = doc.preview();
    ASSERT_FALSE(before.isNull());
    const quint64 level = doc.level();
    const int y = slider->height() - 9;
    const QPoint from(int(slider->positionForValue(slider->value())), y);
    // Two points inside the lower end, so the value stops a little above the minimum. The check
    // below therefore asks for less than -80 and not for the exact end.
    const QPoint to(int(slider->positionForValue(slider->minimumValue())) + 2, y);
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    // Moves in quarters of the way, so the slider sees a drag and not one jump; step 4 lands
    // exactly on the release point.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(slider, from + (to - from) * step / 4);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
    doc.settle();
    EXPECT_LT(parameter->value(), -80) << "the drag reached the parameter";
    EXPECT_DOUBLE_EQ(slider->value(), parameter->value());
    EXPECT_GT(doc.level(), level);

    const QImage after = doc.preview();
    EXPECT_GT(differingPixels(before, after), before.width() * before.height() / 20)
        << "red pixels lost saturation";

    // The drag may have registered more than one step, so undo is repeated until the level noted
    // before it is reached, however many that takes.
    while (doc.level() > level) {
        doc.history->undo();
        doc.settle();
    }
    EXPECT_EQ(parameter->value(), 0);
    EXPECT_DOUBLE_EQ(slider->value(), 0) << "the slider follows the undo";
    EXPECT_EQ(differingPixels(before, doc.preview()), 0);
}
