// Lays out one of each control as a photo editor's window would, checks that no two controls of
// a bar or panel overlap and that each has at least the room it asks for, and saves a picture
// of it (ui-gallery.png in the build folder) so the look can be reviewed.

#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "Frameworks/QXServices/UI/Common/QXMenuItemSlider.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"
#include "Frameworks/QXServices/UI/Controls/Formatters/QXPercentFormatter.h"
#include "Frameworks/QXServices/UI/Controls/QXBackgroundGradientView.h"
#include "Frameworks/QXServices/UI/Controls/QXBlurView.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXCATextLabel.h"
#include "Frameworks/QXServices/UI/Controls/QXCollapsedContainer.h"
#include "Frameworks/QXServices/UI/Controls/QXEditableTextField.h"
#include "Frameworks/QXServices/UI/Controls/QXFineTuneTextField.h"
#include "Frameworks/QXServices/UI/Controls/QXGreenHighlightButton.h"
#include "Frameworks/QXServices/UI/Controls/QXPopUpButton.h"
#include "Frameworks/QXServices/UI/Controls/QXSOutlineView.h"
#include "Frameworks/QXServices/UI/Controls/QXSView.h"
#include "Frameworks/QXServices/UI/Controls/QXSearchFieldController.h"
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"
#include "Frameworks/QXServices/UI/Helpers/QXApplicationAppearance.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "Frameworks/QXServices/UI/Helpers/QXViewAdditions.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// A stand-in photograph: an evening sky over hills, drawn so the test needs no files.
class FakePhoto : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(0x1b, 0x1b, 0x1d));
        // In the 880 by 676 canvas this leaves 800 by 616 at (40, 30), which is the rectangle
        // given to the vignette in the test. Change both together.
        const QRectF photo = QRectF(rect()).adjusted(40, 30, -40, -30);
        QLinearGradient sky(photo.topLeft(), photo.bottomLeft());
        sky.setColorAt(0, QColor(0x1d, 0x3b, 0x6e));
        sky.setColorAt(0.55, QColor(0xe8, 0x8a, 0x4c));
        sky.setColorAt(1, QColor(0x2a, 0x1f, 0x2e));
        p.fillRect(photo, sky);
        p.setBrush(QColor(0xff, 0xd9, 0x9a));
        p.setPen(Qt::NoPen);
        // Placed at 52% of the height, close to the brightest stop of the sky at 55%.
        p.drawEllipse(QPointF(photo.center().x() + 60, photo.top() + photo.height() * 0.52), 26, 26);
        QPainterPath hills;
        hills.moveTo(photo.bottomLeft());
        hills.cubicTo(photo.left() + photo.width() * 0.3, photo.top() + photo.height() * 0.5,
            photo.left() + photo.width() * 0.6, photo.top() + photo.height() * 0.85, photo.right(),
            photo.top() + photo.height() * 0.62);
        // The curve ends on the right edge at 62% of the height; going on to the bottom corner and
        // closing the path fills everything below it.
        hills.lineTo(photo.bottomRight());
        hills.closeSubpath();
        p.fillPath(hills, QColor(0x15, 0x14, 0x1c));
        p.setPen(QPen(QColor(0, 0, 0, 120), 1));
        // The brush still holds the sun's colour from above, and drawRect would fill the whole
        // photo with it.
        p.setBrush(Qt::NoBrush);
        p.drawRect(photo);
    }
};

// A stand-in histogram: three soft overlapping channel curves.
class FakeHistogram : public QXSView {
public:
    FakeHistogram()
    {
        // The colour is looked up on construction, so the property file has to be loaded before a
        // histogram is made.
        setBackgroundColor(KRCommon::uiPropertiesColorForKey("QXHistogramViewBackgroundColorKey"));
        setCornerRadius(4);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class paints the background first; painted later, it would cover the curves.
        QXSView::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect()).adjusted(6, 8, -6, -6);
        struct Channel {
            QColor color;
            double peak, spread;
        };
        // The colours are translucent, so where two curves overlap both remain visible.
        for (const Channel& c : { Channel { QColor(230, 70, 60, 110), 0.62, 0.16 },
                 Channel { QColor(80, 200, 90, 110), 0.48, 0.2 },
                 Channel { QColor(70, 120, 240, 110), 0.36, 0.18 } }) {
            QPainterPath curve(area.bottomLeft());
            for (int i = 0; i <= 120; ++i) {
                const double t = i / 120.0;
                // A bell curve with a ripple that grows towards the right. At its peak the bell
                // gives 0.85 and the ripple adds at most 0.08, so the curve stays below the top of
                // the area.
                const double v
                    = std::exp(-std::pow((t - c.peak) / c.spread, 2)) * 0.85 + 0.08 * std::sin(t * 31) * t;
                // Far from the peak the bell is almost 0 and the ripple can be negative; without
                // the lower limit the curve would dip below the baseline.
                curve.lineTo(
                    area.left() + t * area.width(), area.bottom() - std::max(0.0, v) * area.height());
            }
            curve.lineTo(area.bottomRight());
            curve.closeSubpath();
            p.fillPath(curve, c.color);
        }
    }
};

// The parent owns the label, so callers only place the result and need not keep it.
QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text.toUpper(), parent);
    QFont font = QXFonts::fontNamed("SF UI Text Semibold", 8);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    label->setFont(font);
    label->setStyleSheet("color: #8c8c92; background: transparent;");
    return label;
}

struct Layers : QXSOutlineViewDataSource {
    QStringList names { "Sky Enhancer", "Exposure", "Clone", "Background" };
    int numberOfRows(QXSOutlineView*) override { return int(names.size()); }
    // Builds the view's parts only when there is none to reuse, and then sets everything that
    // depends on the row. Whatever differs between rows belongs in the second half: a reused view
    // still shows its previous row.
    QWidget* viewForRow(QXSOutlineView*, int row, QWidget* reusable) override
    {
        // The cast is unchecked and relies on the outline handing back only views that were made
        // here.
        auto* view = static_cast<QXSView*>(reusable);
        if (!view) {
            view = new QXSView;
            auto* label = new QLabel(view);
            // The object names are how the parts are found again below, in a reused view as well
            // as in a new one.
            label->setObjectName("name");
            label->setGeometry(40, 0, 160, 34);
            label->setFont(QXFonts::systemFont(10));
            auto* thumb = new QXSView(view);
            thumb->setObjectName("thumb");
            thumb->setGeometry(10, 6, 22, 22);
            thumb->setCornerRadius(3);
        }
        // The highlighted layer is fixed: row 1, "Exposure".
        const bool active = row == 1;
        view->setBackgroundColor(
            KRCommon::uiPropertiesColorForKey(active ? "QXLayerViewControllerActiveLayerColorKey"
                                                     : "QXLayerViewControllerInactiveLayerColorKey"));
        // Only the last row, "Background", gets the warm thumbnail, so the list has to keep four
        // names for it to appear.
        view->findChild<QXSView*>("thumb")->setBackgroundColor(
            row == 3 ? QColor(0xc9, 0x7a, 0x4a) : QColor(0x55, 0x55, 0x5c));
        auto* label = view->findChild<QLabel*>("name");
        label->setText(names[row]);
        label->setStyleSheet(active ? "color: white;" : "color: #d0d0d4;");
        return view;
    }
    int heightOfRow(QXSOutlineView*, int) override { return 34; }
};

// The visible children of `container`, each with room for its size hint, none over another.
void expectControlsApartAtTheirSizeHints(const QWidget* container, const char* what)
{
    // Adds the given name to each failure below, since the same checks run for more than one
    // container.
    SCOPED_TRACE(what);
    QList<const QWidget*> controls;
    // Only direct children count, and only visible ones, so the window must be shown before this
    // is called. Children that are windows of their own are left out, as their positions are not
    // relative to the container.
    for (const QObject* child : container->children())
        if (const auto* w = qobject_cast<const QWidget*>(child); w && w->isVisible() && !w->isWindow())
            controls << w;
    // Without controls the loops below would check nothing and pass. A failure here leaves only
    // this function; the calling test goes on.
    ASSERT_FALSE(controls.isEmpty());
    const auto name = [](const QWidget* w) {
        return QStringLiteral("%1 at %2,%3").arg(w->metaObject()->className()).arg(w->x()).arg(w->y()).toStdString();
    };
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QWidget* a = controls[i];
        const QSize hint = a->sizeHint();
        // A plain widget without a layout has an invalid hint and so asks for no particular room.
        if (hint.isValid()) {
            EXPECT_TRUE(a->width() >= hint.width() && a->height() >= hint.height())
                << name(a) << " is " << a->width() << " x " << a->height() << ", asks for " << hint.width()
                << " x " << hint.height();
        }
        // Starting after i compares each pair once and no control with itself. Rectangles that
        // merely touch do not count as overlapping.
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(a->geometry().intersects(controls[j]->geometry())) << name(a) << " overlaps " << name(controls[j]);
    }
}

// Builds the main window by hand at fixed positions, then a busy window and an open menu, waits
// until all are on screen, checks the bar and the panel, and paints the three into one picture.
// The controls have no layout, so a change to one position or height has to be carried through to
// its neighbours.
TEST(Gallery, LaysOutEachControlAndSavesAPicture)
{
    QXApplicationAppearance::apply();
    // Has to come before the controls, many of which take their colours by key as they are built.
    // The test stops here if the file cannot be read.
    ASSERT_TRUE(
        KRCommon::loadUIPropertiesFromFile(testsupport::sourceDir() + "/Resources/UIProperties.plist"));

    QWidget window;
    // The parts add up to this size: 44 for the bar plus 676 below it, and 880 for the canvas plus
    // 300 for the panel.
    window.setGeometry(60, 60, 1180, 720);
    qxview::setColor(&window, QColor(0x1b, 0x1b, 0x1d));

    // Top bar.
    auto* topBar = new QXSView(&window);
    topBar->setBackgroundColor(
        KRCommon::uiPropertiesColorForKey("QXHeaderToolsControllerBackgroundColorKey"));
    topBar->setGeometry(0, 0, 1180, 44);
    auto* hairline = new QXSView(&window);
    hairline->setBackgroundColor(QColor(0, 0, 0, 160));
    hairline->setGeometry(0, 44, 1180, 1);
    auto* open = new QXButton(topBar);
    open->setText("Open");
    open->setGeometry(12, 10, 64, 24);
    auto* compare = new QXButton(topBar);
    compare->setText("Compare");
    compare->setPushed(true);
    compare->setGeometry(84, 10, 84, 24);
    auto* zoom = new QXPopUpButton(topBar);
    auto* zoomMenu = new QMenu(zoom);
    // The number stored with each action is the tag by which the selection below finds its item.
    for (auto [title, tag] : { std::pair { "Fit", 0 }, { "50%", 50 }, { "100%", 100 }, { "200%", 200 } })
        zoomMenu->addAction(title)->setData(tag);
    zoom->setPopUpMenu(zoomMenu);
    zoom->selectItemWithTag(100);
    zoom->move(172, 10);
    // Sized after the menu and selection are set, so that the hint can take them into account. The
    // button starts at 172 and the next one at 270, so it may be at most 98 wide before the
    // overlap check fails.
    zoom->resize(zoom->sizeHint());
    auto* brush = new QXButton(topBar);
    brush->setText("Size  120");
    brush->setGeometry(270, 10, 92, 24);
    auto* help = new QXGreenHighlightButton(topBar);
    help->setText("What's new");
    help->setHyperlink(true);
    help->setGeometry(1000, 10, 80, 24);
    auto* export_ = new QXButton(topBar);
    export_->setText("Export");
    export_->setBackgroundColors(
        QColor(0x2f, 0x6f, 0xd0), QColor(0x3a, 0x7d, 0xe0), QColor(0x25, 0x5c, 0xb0));
    export_->setGeometry(1090, 10, 76, 24);

    // Canvas with the photograph and a vignette.
    auto* canvas = new FakePhoto(&window);
    canvas->setGeometry(0, 44, 880, 676);
    auto* vignette = new QXBackgroundGradientView(canvas);
    vignette->setGeometry(40, 30, 800, 616);
    auto* floating = new QXBlurView(canvas);
    floating->setBlurEnabled(true);
    floating->setBackgroundColor(QColor(0x1e, 0x1e, 0x21, 200));
    floating->setBorderColor(QColor(255, 255, 255, 30));
    // Centred under the photo: 300 + 280 / 2 = 440, half the canvas width.
    floating->setGeometry(300, 600, 280, 36);
    auto* caption = new QXCATextLabel(floating);
    caption->setTitle("Sunset over the ridge.jpg  ·  6000 × 4000");
    caption->setFontSize(11);
    caption->setTitleColor(QColor(0xdc, 0xdc, 0xe0));
    caption->setGeometry(0, 0, 280, 36);

    // Right panel.
    auto* panel = new QXSView(&window);
    panel->setBackgroundColor(KRCommon::uiPropertiesColorForKey("QXToolbarViewControllerBackgroundColorKey"));
    panel->setGeometry(880, 44, 300, 676);
    // The panel is the parent and so owns the search field.
    auto* search = new QXSearchFieldController(nullptr, panel);
    search->searchField()->setPlaceholderString("Search filters");
    search->setGeometry(14, 12, 272, 26);
    sectionTitle("Histogram", panel)->setGeometry(16, 48, 200, 16);
    auto* histogramSection = new QXCollapsedContainer(panel);
    histogramSection->setGeometry(14, 66, 272, 90);
    auto* histogram = new FakeHistogram;
    histogram->setFixedHeight(84);
    histogramSection->setExpanded(true);
    histogramSection->addContentView(histogram, 6);
    // No layout manages the panel, so the height is given by hand: 84 for the histogram plus 6 for
    // the separator. The section then ends at 156, above the next title at 166.
    histogramSection->resize(272, 90);
    sectionTitle("Light", panel)->setGeometry(16, 166, 200, 16);
    struct SliderSpec {
        const char* title;
        double min, max, value;
        bool gradient;
    };
    // The running top edge for the rest of the panel. Sliders are 38 high at steps of 40, so the
    // four start at 186, 226, 266 and 306 and leave y at 346.
    int y = 186;
    auto percent = std::make_shared<QXPercentFormatter>();
    for (const SliderSpec& s :
        { SliderSpec { "Exposure", -100, 100, 18, false }, SliderSpec { "Contrast", -100, 100, -12, false },
            SliderSpec { "Temperature", -100, 100, 34, true },
            SliderSpec { "Saturation", 0, 200, 100, false } }) {
        auto* slider = new QXZevraneSliderView(panel);
        slider->setTitle(s.title);
        slider->setMinimumValue(s.min);
        slider->setMaximumValue(s.max);
        slider->setValue(s.value);
        // Two-sided ranges fill from 0 and not from their left end: Contrast at -12 is to show a
        // short bar between -12 and 0.
        slider->setFillValueFrom(s.min < 0 ? 0.0 : s.min);
        if (s.gradient)
            slider->setTrackGradient({ { 0, QColor(0x3b, 0x7b, 0xd8) }, { 0.5, QColor(0xe6, 0xe6, 0xe6) },
                { 1, QColor(0xe8, 0xa0, 0x3a) } });
        // Converted to QString because comparing the two char pointers would compare addresses and
        // not the text.
        if (QString(s.title) == "Saturation")
            slider->setNumberFormatter(percent);
        slider->setStopPositions({ 0 });
        slider->setGeometry(14, y, 272, 38);
        y += 40;
    }
    auto* fineLabel = new QLabel("Feather", panel);
    fineLabel->setFont(QXFonts::systemFont(11));
    fineLabel->setStyleSheet("color: #c8c8c8;");
    // Label and field share one row: the label ends at 120 and the field starts at 200.
    fineLabel->setGeometry(20, y + 3, 100, 22);
    auto* fine = new QXFineTuneTextField(panel);
    fine->setText("24 px");
    fine->setGeometry(200, y + 3, 80, 22);
    y += 30;
    auto* name = new QXEditableTextField(panel);
    name->setText("Warm evening");
    name->setStyleSheet("background: #1a1a1c; color: #e6e6e6; border: 1px solid #2c2c30; border-radius: 4px; "
                        "padding: 2px 6px;");
    name->setGeometry(14, y, 272, 28);
    y += 36;
    sectionTitle("Layers", panel)->setGeometry(16, y, 200, 16);
    y += 18;
    Layers layers;
    auto* outline = new QXSOutlineView(panel);
    outline->setDataSource(&layers);
    // Four rows of 34 plus 4 spare make 140. From y 430 the list ends at 570, within the panel's
    // 676.
    outline->setGeometry(14, y, 272, 4 * 34 + 4);
    // The rows come from the data source, so it has to be set before this call.
    outline->reloadData();
    KRCommon::applyScroller(0, outline);

    // The canvas and the panel also start at y 44 and were created later, so they would cover the
    // line.
    hairline->raise();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The progress overlay on a second window, then a super menu open from the brush button.
    QWidget busy;
    // Placed below the main window, which ends at 60 + 720 = 780, so the two do not overlap on
    // screen.
    busy.setGeometry(60, 820, 520, 220);
    qxview::setColor(&busy, QColor(0x1b, 0x1b, 0x1d));
    auto* busyPhoto = new FakePhoto(&busy);
    busyPhoto->setGeometry(busy.rect());
    busy.show();
    QXProgress::beginProgressForWindow(&busy, "Denoising...");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&busy));
    // The overlay is not taken to exist as soon as progress begins, so the condition checks for
    // null before asking whether it is visible.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QWidget* overlay = QXProgress::progressWindowForWindow(&busy);
        return overlay && overlay->isVisible();
    }));

    QXSuperMenu menu;
    menu.setSettings(QXSuperMenuSettingsApplicationStyle::applicationToolBarStyle());
    // One item is switched on, so that the picture shows a marked row beside unmarked ones.
    for (auto [title, on] : { std::pair { "Normal", false }, { "Multiply", true }, { "Screen", false } }) {
        auto item = std::make_shared<QXAppStyleMenuItem>(title);
        item->setState(on ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
        menu.addItem(item);
    }
    menu.addItem(QXSuperMenuItem::separatorItem());
    auto size = std::make_shared<QXMenuItemSlider>();
    size->sliderTitle = "Opacity";
    size->sliderParam = { 0, 100, 100 };
    size->sliderValue = 80;
    menu.addItem(size);
    menu.show(brush);
    // Both controllers are tested before the popover is used, because the wait may look before
    // they exist.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return menu.contentController() && menu.popoverController() && menu.popoverController()->popoverWindow()->isVisible();
    }));
    auto* shownMenu = menu.contentController();
    // No pointer hovers over the menu in a test, so the highlight is set by hand.
    shownMenu->setHighlightedRow(2);

    // These run only now because hidden controls are skipped, and a control counts as visible only
    // once its window is shown.
    expectControlsApartAtTheirSizeHints(topBar, "top bar");
    expectControlsApartAtTheirSizeHints(panel, "right panel");
    // The overlay covers the busy window.
    EXPECT_TRUE(QXProgress::progressWindowForWindow(&busy)->geometry().contains(busy.rect().center()));

    // The window, the menu in its place above it, and the busy window below.
    QImage picture(QSize(1180, 720 + 240), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and the windows do not cover all of it.
    picture.fill(QColor(0x10, 0x10, 0x12));
    {
        // The block ends the painter before the image is saved.
        QPainter p(&picture);
        p.drawPixmap(0, 0, window.grab());
        ASSERT_TRUE(menu.popoverController());
        QWidget* popover = menu.popoverController()->popoverWindow();
        // The popover is a window of its own and so is missing from the main window's grab.
        // Subtracting the window's position turns its screen position into one in the picture:
        // with the window at (60, 60), a popover at (330, 100) is drawn at (270, 40).
        p.drawPixmap(popover->geometry().topLeft() - window.geometry().topLeft(), popover->grab());
        p.drawPixmap(0, 730, busy.grab());
    }
    // One folder above the executable; the folder must exist, as saving does not create it.
    const QString path = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../ui-gallery.png");
    ASSERT_TRUE(picture.save(path)) << path.toStdString();
    // The menu and the progress are ended while the windows they were opened for still exist; both
    // windows are destroyed when the test returns.
    menu.close();
    QXProgress::endProgressForWindow(&busy);
    // Prints the path with the ".." resolved, so that it can be opened as it stands.
    std::printf("gallery: %s\n", qPrintable(QDir::cleanPath(path)));
}

} // namespace
