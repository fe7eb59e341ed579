// The background view leaves unpainted only what a widget marked as painting every pixel,
// stacked above it, paints over.
#include "Frameworks/QXServices/UI/Controls/QXAbstractBackgroundView.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Paints only its left half, so that what lies under its right half shows whether the
// background was painted there when the widget is taken to paint every pixel.
class HalfPainter : public QWidget {
public:
    explicit HalfPainter(QWidget* parent)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The temporary painter ends with this statement. The right half is left untouched on
        // purpose, so the widget does not keep the promise that marking it makes.
        QPainter(this).fillRect(QRect(0, 0, width() / 2, height()), Qt::blue);
    }
};

} // namespace

TEST(BackgroundView, SkipsOnlyWhatAMarkedWidgetAboveItPaints)
{
    // The sentinel is a colour that nothing here paints, so finding it in the picture proves that
    // the pixel was left alone.
    const QColor sentinel(255, 0, 255), background(40, 40, 40);
    using SetUp = std::function<void(QWidget& container, HalfPainter& widget)>;
    const SetUp mark = [](QWidget&, HalfPainter& widget) { QXAbstractBackgroundView::markPaintsEveryPixel(&widget); };
    const struct {
        const char* name;
        SetUp setUp;
        bool skipped;
    } cases[] = {
        { "a marked widget in a plain container above", mark, true },
        { "the container hidden",
          [&](QWidget& container, HalfPainter& widget) { mark(container, widget), container.hide(); }, false },
        { "the widget hidden", [&](QWidget& container, HalfPainter& widget) { mark(container, widget), widget.hide(); },
          false },
        { "the container faded by an effect",
          [&](QWidget& container, HalfPainter& widget) {
              mark(container, widget);
              // A new opacity effect is partly transparent, so the background has to be there to
              // show through the container.
              container.setGraphicsEffect(new QGraphicsOpacityEffect(&container));
          },
          false },
        { "the container below the background",
          [&](QWidget& container, HalfPainter& widget) { mark(container, widget), container.lower(); }, false },
        { "opaque by its attribute only, not marked",
          [](QWidget&, HalfPainter& widget) { widget.setAttribute(Qt::WA_OpaquePaintEvent); }, false },
    };
    for (const auto& c : cases) {
        QWidget parent;
        parent.resize(200, 100);
        auto* view = new QXAbstractBackgroundView(&parent);
        view->setGeometry(0, 0, 200, 100);
        view->setBackgroundColor(background);
        // Created after the view, so it is stacked above it until a case lowers it.
        auto* container = new QWidget(&parent);
        container->setGeometry(100, 0, 100, 100);
        auto* widget = new HalfPainter(container);
        // In the parent's coordinates the widget covers x 100 to 179 and y 20 to 79. It paints
        // blue up to x 139, so x 110 falls in its painted half and x 170 in the bare one.
        widget->setGeometry(0, 20, 80, 60);
        c.setUp(*container, *widget);
        parent.show();
        QImage shot(parent.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(sentinel);
        // Drawing the children only leaves out the parent's own window background, which would
        // otherwise cover the sentinel before the view is asked to paint.
        parent.render(&shot, {}, {}, QWidget::DrawChildren);
        // These three points lie outside the widget and must be painted in every case: skipping
        // the whole container instead of the widget's rectangle would fail at x 190 and at y 5.
        EXPECT_EQ(shot.pixelColor(20, 50), background) << c.name << ": left of the container";
        EXPECT_EQ(shot.pixelColor(190, 50), background) << c.name << ": beside the widget";
        EXPECT_EQ(shot.pixelColor(150, 5), background) << c.name << ": above the widget";
        if (c.skipped) {
            EXPECT_EQ(shot.pixelColor(110, 50), QColor(Qt::blue)) << c.name << ": the widget's own half";
            EXPECT_EQ(shot.pixelColor(170, 50), sentinel) << c.name << ": left to the widget";
        } else {
            // Here the widget paints nothing at this point, so any colour other than the sentinel
            // means that something was painted beneath it.
            EXPECT_NE(shot.pixelColor(170, 50), sentinel) << c.name << ": painted under the widget";
        }
    }
}
