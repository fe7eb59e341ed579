// The background view leaves unpainted only what an opaque widget above it paints over.
#include "Frameworks/QXServices/UI/Controls/QXAbstractBackgroundView.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Claims to be opaque but paints only its left half, so that what lies under its right half
// shows whether the background was painted there.
class HalfPainter : public QWidget {
public:
    explicit HalfPainter(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(0, 0, width() / 2, height()), Qt::blue);
    }
};

} // namespace

TEST(BackgroundView, SkipsOnlyWhatAnOpaqueWidgetAboveItPaints)
{
    const QColor sentinel(255, 0, 255), background(40, 40, 40);
    const struct {
        const char* name;
        std::function<void(QWidget& parent, QWidget*& container, HalfPainter*& opaque)> setUp;
        bool skipped;
    } cases[] = {
        { "an opaque widget in a plain container above", [](QWidget&, QWidget*&, HalfPainter*&) {}, true },
        { "the container hidden", [](QWidget&, QWidget*& container, HalfPainter*&) { container->hide(); }, false },
        { "the widget hidden", [](QWidget&, QWidget*&, HalfPainter*& opaque) { opaque->hide(); }, false },
        { "the container faded by an effect",
          [](QWidget&, QWidget*& container, HalfPainter*&) {
              container->setGraphicsEffect(new QGraphicsOpacityEffect(container));
          },
          false },
        { "the widget not opaque",
          [](QWidget&, QWidget*&, HalfPainter*& opaque) { opaque->setAttribute(Qt::WA_OpaquePaintEvent, false); }, false },
        { "the container below the background", [](QWidget&, QWidget*& container, HalfPainter*&) { container->lower(); },
          false },
    };
    for (const auto& c : cases) {
        QWidget parent;
        parent.resize(200, 100);
        auto* view = new QXAbstractBackgroundView(&parent);
        view->setGeometry(0, 0, 200, 100);
        view->setBackgroundColor(background);
        auto* container = new QWidget(&parent);
        container->setGeometry(100, 0, 100, 100);
        auto* opaque = new HalfPainter(container);
        opaque->setGeometry(0, 20, 80, 60);
        c.setUp(parent, container, opaque);
        parent.show();
        QImage shot(parent.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(sentinel);
        parent.render(&shot, {}, {}, QWidget::DrawChildren);
        EXPECT_EQ(shot.pixelColor(20, 50), background) << c.name << ": left of the container";
        EXPECT_EQ(shot.pixelColor(190, 50), background) << c.name << ": beside the widget";
        EXPECT_EQ(shot.pixelColor(150, 5), background) << c.name << ": above the widget";
        if (c.skipped)
            EXPECT_EQ(shot.pixelColor(110, 50), QColor(Qt::blue)) << c.name << ": the widget's own half";
        EXPECT_EQ(shot.pixelColor(170, 50), c.skipped ? sentinel : background) << c.name << ": under the unpainted half";
    }
}
