/*
 * Lays a compare view over the main view and clips it at a movable split line, with captions on
 * both sides of the line. The split factor is the lasting state: it is turned into a line centre
 * within the allowed range, stored as an offset from the middle of the view, and layoutViews()
 * places everything from that. Dragging runs the other way, from a position to a factor. The
 * compare mode decides which parts are visible, and validateCompareViewVisibility() fades them in
 * or out.
 */
#include "Classes/Canvas/Compare/QXSCompareViewController.h"

#include "Classes/Canvas/Compare/QXSplitCompareLabel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Helpers/QXViewAdditions.h"
#include "Platform/QXDispatch.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {
// The fade and the line's move (as the views' alpha changes run).
constexpr int kAnimationMs = 250;
constexpr int kCaptionsHeight = 34;
// Distance from the line's centre to the nearer edge of each caption.
constexpr int kCaptionGap = 10;
const QString kBeforeKey = QStringLiteral("Before");
const QString kAfterKey = QStringLiteral("After");
} // namespace

QXSCompareViewController::QXSCompareViewController(QWidget* parent)
    : QXViewController(parent)
{
    setObjectName(QStringLiteral("QXSCompareViewController"));
    m_mainViewContainer = new QWidget(this);
    m_compareViewContainer = new QWidget(this);
    m_compareViewContainer->setObjectName(QStringLiteral("QXSCompareViewContainer"));
    m_toolbarBackground = new QWidget(this);
    m_toolbarBackground->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_toolbarBackground->setAttribute(Qt::WA_StyledBackground);
    m_toolbarBackground->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 70);"));
    m_beforeAfterLabelsContainer = new QWidget(this);
    m_beforeAfterLabelsContainer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_beforeLabel = QXSplitCompareLabel::loadFromXibWithTitle(QXSLocalization::localizedStringForKey(kBeforeKey),
                                                              m_beforeAfterLabelsContainer);
    m_afterLabel = QXSplitCompareLabel::loadFromXibWithTitle(QXSLocalization::localizedStringForKey(kAfterKey),
                                                             m_beforeAfterLabelsContainer);
    m_splitLineView = new QXSSplitLineView(this);
    m_splitLineView->setObjectName(QStringLiteral("QXSSplitLineView"));
    m_splitLineView->setLineWidth(kSplitLineWidth);
    m_splitLineView->setDelegate(this);

    // Hidden and fully transparent is the state of mode 0, so the first change of mode fades in
    // from nothing.
    for (QWidget* view : { static_cast<QWidget*>(m_splitLineView), m_beforeAfterLabelsContainer, m_toolbarBackground,
                           m_compareViewContainer }) {
        view->hide();
        qxview::setAlphaValue(view, 0);
    }
    m_positionRange = { 0, std::numeric_limits<quint64>::max() };
    // NaN compares unequal to every number, so the setter on the next line cannot return early and
    // does place the line. That call reaches layoutViews(), which uses the containers, both labels
    // and the line view, so it has to stay below their creation.
    m_splitFactor = std::nan("");
    setSplitFactor(defaultSplitFactor);
    m_beforeAfterLabelsVisible = true;
    layoutViews();
    updateSplitLineRange();
    m_compareMode = 0;
}

QXSCompareViewController::~QXSCompareViewController()
{
    // The animation's handler calls back into this object, so it must not tick while the object is
    // being destroyed.
    if (m_lineAnimation)
        m_lineAnimation->stop();
}

void QXSCompareViewController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    m_document = mainModel;
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : nullptr);
}

bool QXSCompareViewController::quickCompareEnabled() const
{
    // The document is held weakly; once it is gone, or has no app state, quick compare counts as
    // off.
    const auto document = m_document.lock();
    const auto state = document ? document->appState() : nullptr;
    return state && state->quickCompareEnabled();
}

void QXSCompareViewController::setMainView(QWidget* view)
{
    if (view == m_mainView)
        return;
    // Earlier views are only unparented, not deleted, so whoever supplied them has to keep or
    // delete them. A null view just empties the container.
    for (QWidget* child : m_mainViewContainer->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != view)
            child->setParent(nullptr);
    m_mainView = view;
    if (view) {
        view->setParent(m_mainViewContainer);
        view->setGeometry(m_mainViewContainer->rect());
        // Needed because QWidget::setParent() hides the widget it moves.
        view->show();
    }
}

void QXSCompareViewController::setCompareView(QWidget* view)
{
    if (view == m_compareView)
        return;
    for (QWidget* child : m_compareViewContainer->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != view)
            child->setParent(nullptr);
    m_compareView = view;
    if (view) {
        view->setParent(m_compareViewContainer);
        view->show();
    }
    // The geometry comes from layoutViews(), since this view is sized to the whole area and not to
    // its clipped container.
    layoutViews();
    refreshViews();
}

void QXSCompareViewController::setCompareMode(quint64 mode)
{
    if (mode == m_compareMode)
        return;
    m_compareMode = mode;
    refreshViews();
}

void QXSCompareViewController::setBeforeAfterLabelsVisible(bool visible)
{
    if (visible == m_beforeAfterLabelsVisible)
        return;
    m_beforeAfterLabelsVisible = visible;
    refreshViews();
}

void QXSCompareViewController::setMainViewContentFrame(const QRectF& frame)
{
    if (frame == m_mainViewContentFrame)
        return;
    m_mainViewContentFrame = frame;
    // The layout is redone even if the range stays the same, because the line's top and bottom
    // also come from the content frame.
    updateSplitLineRange();
    layoutViews();
}

void QXSCompareViewController::setTopInset(int inset)
{
    // Clamped before the comparison, so a negative inset on top of 0 counts as no change.
    inset = std::max(0, inset);
    if (inset == m_topInset)
        return;
    m_topInset = inset;
    layoutViews();
}

QRect QXSCompareViewController::splitLineFrame() const
{
    // Without a content frame the whole view counts as content. For a view 600 high, content from
    // 50.4 to 549.2 and a top inset of 60, the line runs from 60 to 550 and is 490 high. An inset
    // below the content's bottom gives height 0, not a negative one.
    const QRectF content = m_mainViewContentFrame.isNull() ? QRectF(rect()) : m_mainViewContentFrame;
    const int top = std::max(m_topInset, int(std::floor(content.top())));
    const int bottom = std::min(height(), int(std::ceil(content.bottom())));
    const int centre = int(std::lround(splitLineCentre()));
    return { centre - kSplitLineViewWidth / 2, top, kSplitLineViewWidth, std::max(0, bottom - top) };
}

void QXSCompareViewController::setSplitFactor(double factor)
{
    // Any difference counts, NaN included.
    if (factor == m_splitFactor)
        return;
    m_splitFactor = factor;
    updateSplitLinePositionConstraintAnimated(false);
}

void QXSCompareViewController::updateSplitLineRange()
{
    const QRectF content = m_mainViewContentFrame.isNull() ? QRectF(rect()) : m_mainViewContentFrame;
    setPositionRange(qxsplitline::rangeForContent(content, std::floor(m_splitLineView->width())));
}

void QXSCompareViewController::setPositionRange(const qxsplitline::Range& range)
{
    if (range == m_positionRange)
        return;
    m_positionRange = range;
    // The line moves only if it now lies outside the range, whose end is exclusive: for location
    // 100 and length 600, a centre of 699.9 is cut to 699 and stays, while 700 is moved. The sum
    // is made in doubles because the constructor's range, with the largest quint64 as length,
    // leaves no headroom for integer addition.
    const double centre = std::trunc(std::max(0.0, splitLineCentre()));
    if (centre < double(range.location) || centre >= double(range.location) + double(range.length))
        updateSplitLinePositionConstraintAnimated(true);
}

void QXSCompareViewController::updateSplitLinePositionConstraintAnimated(bool animated)
{
    if (std::isnan(m_splitFactor))
        return;
    const double centre = qxsplitline::centreForFactor(m_splitFactor, m_positionRange, width());
    // The offset is counted from the middle rounded down: in a view 801 wide, a centre of 300
    // gives 300 - 400 = -100.
    const double constant = centre - std::floor(width() / 2.0);
    // A slide still running has to stop in both cases, or its next tick would overwrite the
    // position set below.
    if (m_lineAnimation)
        m_lineAnimation->stop();
    if (!animated || !isVisible()) {
        setSLineCenterXConstant(constant);
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(kAnimationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    // Starts from the offset reached so far, so a slide that replaces another continues without a
    // jump.
    animation->setStartValue(m_sLineCenterXConstant);
    animation->setEndValue(constant);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setSLineCenterXConstant(value.toDouble()); });
    m_lineAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool QXSCompareViewController::isSplitLineAnimating() const
{
    return m_lineAnimation && m_lineAnimation->state() == QAbstractAnimation::Running;
}

void QXSCompareViewController::updateScaleFactorWithSplitLinePosition(double x)
{
    // The position is stored as a factor and not as pixels, which lets resizeEvent() work out the
    // line again for a new width.
    setSplitFactor(qxsplitline::factorForPosition(x, m_positionRange, width(), m_splitLineView->width()));
}

void QXSCompareViewController::mouseDown(QMouseEvent*, int clickCount, QWidget*)
{
    if (clickCount == 2)
        resetSplitFactor();
}

void QXSCompareViewController::mouseDragged(QMouseEvent* event, QWidget* trackingView)
{
    // The event's position is relative to the tracking view, which has to be a descendant of this
    // widget for mapTo() to work.
    const QPointF inView = trackingView ? trackingView->mapTo(this, event->position()) : event->position();
    updateScaleFactorWithSplitLinePosition(inView.x());
}

void QXSCompareViewController::validateCompareViewVisibility()
{
    const quint64 mode = m_compareMode;
    const bool captions = mode != 0 && m_beforeAfterLabelsVisible;
    // What is about to fade in must be shown first, while what fades out stays shown until the
    // delayed step below. Mode 1 alone shows the compare view; other non-zero modes bring only the
    // line and, if enabled, the captions.
    if (mode == 1)
        m_compareViewContainer->show();
    if (mode != 0)
        m_splitLineView->show();
    if (captions) {
        m_beforeAfterLabelsContainer->show();
        m_toolbarBackground->show();
    }
    qxview::setAlphaValue(m_splitLineView, mode != 0 ? 1 : 0, true);
    qxview::setAlphaValue(m_beforeAfterLabelsContainer, captions ? 1 : 0, true);
    qxview::setAlphaValue(m_toolbarBackground, captions ? 1 : 0, true);
    // With quick compare on, the container's transparency is left as it is, and the delayed step
    // goes by that value.
    if (!quickCompareEnabled())
        qxview::setAlphaValue(m_compareViewContainer, mode == 1 ? 1 : 0, true);
    // When the group ends, what faded out is hidden (a newer group supersedes this one).
    const quint64 generation = ++m_fadeGeneration;
    // If a fade numbered 5 is followed 100 ms later by number 6, the first callback finds 6 and
    // does nothing, and the second one settles visibility 350 ms after the start. Without the
    // number, the older callback could act in the middle of the newer fade.
    qxdispatch::afterMs(kAnimationMs, whileAlive(this, [generation](auto* self) {
        if (generation != self->m_fadeGeneration)
            return;
        for (QWidget* view : { static_cast<QWidget*>(self->m_splitLineView),
                 self->m_beforeAfterLabelsContainer, self->m_compareViewContainer })
            view->setVisible(qxview::alphaValue(view) != 0);
        self->m_toolbarBackground->setVisible(self->m_beforeAfterLabelsContainer->isVisible());
    }));
}

void QXSCompareViewController::setSLineCenterXConstant(double constant)
{
    m_sLineCenterXConstant = constant;
    layoutViews();
}

void QXSCompareViewController::resizeEvent(QResizeEvent* event)
{
    QXViewController::resizeEvent(event);
    // The line view is laid out before the range is computed, because the range depends on its
    // width. The last call is needed even for an unchanged range, as the offset is relative to the
    // middle of the view; being unanimated, it also stops a slide the new range may have started,
    // so the line follows the resize at once.
    layoutViews();
    updateSplitLineRange();
    updateSplitLinePositionConstraintAnimated(false);
}

void QXSCompareViewController::layoutViews()
{
    const QRect all = rect();
    m_mainViewContainer->setGeometry(all);
    if (m_mainView)
        m_mainView->setGeometry(m_mainViewContainer->rect());
    const int centre = int(std::lround(splitLineCentre()));
    // The compare half runs from the left edge to the line; its view spans the whole width, so
    // both images line up.
    m_compareViewContainer->setGeometry(0, 0, std::clamp(centre, 0, all.width()), all.height());
    if (m_compareView)
        m_compareView->setGeometry(0, 0, all.width(), all.height());
    m_splitLineView->setGeometry(splitLineFrame());
    m_toolbarBackground->setGeometry(0, 0, all.width(), kCaptionsHeight);
    m_beforeAfterLabelsContainer->setGeometry(0, 0, all.width(), kCaptionsHeight);
    const int y = (kCaptionsHeight - m_beforeLabel->height()) / 2;
    // With the centre at 300 and a label 50 wide, the left caption covers 240 to 290 and the right
    // one starts at 310. The centre is not clamped here, so near an edge a caption can slide out
    // of view.
    m_beforeLabel->move(centre - kCaptionGap - m_beforeLabel->width(), y);
    m_afterLabel->move(centre + kCaptionGap, y);
    // The last one raised ends on top, so the line view lies above the rest and gets the mouse
    // first; the shade and captions let mouse events through.
    m_compareViewContainer->raise();
    m_toolbarBackground->raise();
    m_beforeAfterLabelsContainer->raise();
    m_splitLineView->raise();
}
