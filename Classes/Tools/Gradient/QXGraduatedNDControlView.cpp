/*
 * Draws a tilted gradient band and ties its centre to a shift value. setShift and setTilt write
 * the inherited relative origin, and paintEvent reads that origin, the relative height and the
 * tilt geometry to draw the lines. The event monitor starts in commonInit and ends in the
 * destructor.
 */
#include "Classes/Tools/Gradient/QXGraduatedNDControlView.h"

#include "Classes/Masks/QXMaskArtwork.h"
#include "Platform/UI/QXEventMonitor.h"

#include <QPainter>

#include <cmath>

QXGraduatedNDControlView::QXGraduatedNDControlView(QWidget* parent)
    : QXGradientControlView(parent)
{
    commonInit();
}

QXGraduatedNDControlView::~QXGraduatedNDControlView()
{
    if (m_eventMonitor)
        QXEventMonitor::shared().removeMonitor(m_eventMonitor);
}

void QXGraduatedNDControlView::commonInit()
{
    QXGradientControlView::commonInit();
    // The inherited set-up runs on each call, but a second monitor would overwrite the id of the
    // first, which could then not be removed.
    if (m_eventMonitor)
        return;
    // This application's moves only, each handed on untouched: the hover test is the
    // inherited monitor's.
    m_eventMonitor = QXEventMonitor::shared().addLocalMonitor({ QEvent::MouseMove }, [](QObject*, QEvent*) { return false; });
}

void QXGraduatedNDControlView::setShift(double shift)
{
    if (shift == m_shift)
        return;
    m_shift = shift;
    // A shift of 0.25 puts the centre at (0.5, 0.75).
    setRelativeOrigin(QPointF(0.5, 1 - shift));
}

void QXGraduatedNDControlView::setTilt(double tilt, bool needUpdateRelativeOrigin)
{
    QXGradientControlView::setTilt(tilt, needUpdateRelativeOrigin);
    // Overrides any origin the base class picked for the new tilt, so the centre stays at the
    // shift.
    if (needUpdateRelativeOrigin)
        setRelativeOrigin(QPointF(0.5, 1 - m_shift));
}

const QPixmap& QXGraduatedNDControlView::centerControlImage()
{
    if (m_centerControlImage.isNull())
        m_centerControlImage = qxmaskartwork::imageNamed(QStringLiteral("control_center"));
    return m_centerControlImage;
}

void QXGraduatedNDControlView::paintEvent(QPaintEvent*)
{
    if (waitForBeginning() || linesHidden())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QXGradientControlGeometry& g = geometry();
    const double W = width(), H = height();
    const QPointF c(relativeOrigin().x() * W, relativeOrigin().y() * H);
    const double d = relativeHeight() * H;
    // Long enough to cross the whole view at any tilt.
    const auto line = [&](double y, double fromX, double toX) {
        return QLineF(widgetPoint(g.tiltedPoint({ fromX, y }, false)), widgetPoint(g.tiltedPoint({ toX, y }, false)));
    };
    const auto stroke = [&](const QLineF& segment, const QColor& top) {
        painter.setPen(QPen(QColor(0, 0, 0, 64), 3));
        painter.drawLine(segment);
        painter.setPen(QPen(top, 1));
        painter.drawLine(segment);
    };
    const double from = -2 * W, to = 3 * W;
    stroke(line(c.y() - d, from, to), Qt::white);
    stroke(line(c.y() + d, from, to), Qt::white);
    const QPixmap& mark = centerControlImage();
    const QSizeF markSize = mark.deviceIndependentSize();
    // The centre line stops 7 pixels inside each edge of the mark: a mark 34 wide gives a gap of
    // 10 against a half-width of 17. A mark under 14 wide gives 0.
    const double gap = std::max(0.0, (markSize.width() - 14) / 2);
    const QColor centre(255, 255, 255, 107);
    stroke(line(c.y(), from, c.x() - gap), centre);
    stroke(line(c.y(), c.x() + gap, to), centre);
    const QPointF at = widgetPoint(c);
    painter.drawPixmap(QPointF(at.x() - markSize.width() / 2, at.y() - markSize.height() / 2), mark);
}
