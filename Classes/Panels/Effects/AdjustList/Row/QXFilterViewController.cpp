/*
 * Lays out one list row by moving the tool container vertically under a fixed header, and reports
 * each change of height to the list. The view model decides whether the row is expanded; its
 * messages arrive through the observer and lead to validateExpansionAnimated, which works out the
 * tool's top and either jumps or slides there. Every position goes through setToolTopConstant, so
 * placing the parts and reporting the height stay in step. Binding another filter takes the same
 * path without a slide.
 */
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterViewController.h"

#include "Classes/Panels/Effects/AdjustList/Header/QXAdjustListHeaderController.h"
#include "Classes/Panels/Effects/AdjustList/Header/QXAdjustListHeaderProtocol.h"
#include "Classes/Panels/Effects/AdjustList/Menu/QXFilterMenuController.h"
#include "Classes/Panels/Effects/ToolPart/QXAdjustViewController.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXProperClass.h"
#include "Platform/UI/QXEventMonitor.h"

#include <QCursor>
#include <QEvent>

#include <algorithm>

QXFilterViewController::QXFilterViewController(QWidget* parent)
    : QXZevAbstractViewController(parent)
    , m_headerContainer(new QWidget(this))
    , m_toolContainer(new QWidget(this))
{
    // The tool part slides out from behind the header: the header stays on top.
    m_toolContainer->lower();
    m_headerContainer->raise();
    // The monitor's callback ignores the event and judges hover from the cursor position, so moves
    // over child widgets or outside the row count too. It holds the row weakly and does nothing
    // once the row is gone.
    const QPointer<QXFilterViewController> weak(this);
    m_eventMonitor = QXEventMonitor::shared().addLocalMonitor(
        { QEvent::MouseMove, QEvent::Enter, QEvent::Leave }, [weak](QObject*, QEvent*) {
            if (weak)
                weak->validateMouseOverAtCursor();
            return false;
        });
}

QXFilterViewController::~QXFilterViewController()
{
    QXEventMonitor::shared().removeMonitor(m_eventMonitor);
    if (m_animation)
        m_animation->stop();
}

void QXFilterViewController::setMenuController(std::unique_ptr<QXFilterMenuController> controller)
{
    m_menuController = std::move(controller);
}

void QXFilterViewController::validateMouseOverAtCursor()
{
    const auto vm = filterViewModel();
    if (!vm || !isVisible())
        return;
    // A row not laid out yet, or pushed out past the list's left or top edge, takes no hover.
    const QRect frame = geometry();
    if (frame.x() + frame.width() <= 0 || frame.y() + frame.height() == 0)
        return;
    vm->validateMouseOver(rect().contains(mapFromGlobal(QCursor::pos())));
}

QXAdjustListHeaderProtocol* QXFilterViewController::headerController()
{
    if (!m_headerController) {
        m_headerController = QXInjectorService::shared().makeInstanceByProtocol<QXAdjustListHeaderProtocol>();
        if (!m_headerController) { // the locator's row is added at start; a bare test process has none
            QXAdjustListHeaderController::registerClass();
            m_headerController = QXProperClass::newInstance<QXAdjustListHeaderProtocol>(
                QXAdjustListHeaderController::kClassName);
        }
        // The view model is handed over only here, at creation, so the row needs its own view
        // model before the first call. The tool controller follows the same rule.
        if (const auto vm = filterViewModel())
            m_headerController->setHeaderViewModel(vm->headerViewModel());
    }
    return m_headerController.get();
}

QXAdjustViewController* QXFilterViewController::toolController()
{
    if (!m_toolController) {
        m_toolController = new QXAdjustViewController(m_toolContainer);
        // The tool part sizes itself to its panels; the row follows.
        m_toolController->installEventFilter(this);
        if (const auto vm = filterViewModel())
            m_toolController->setViewModel(vm->toolViewModel());
    }
    return m_toolController;
}

void QXFilterViewController::observeViewModel()
{
    if (const auto vm = filterViewModel())
        vm->addObserver(&m_viewModelObserver);
}

void QXFilterViewController::configureUI()
{
    observeViewModel();
    QWidget* header = headerController()->view();
    header->setParent(m_headerContainer);
    // setParent hides a widget, so it has to be shown again.
    header->setVisible(true);
    toolController()->setVisible(true);
    placeParts();
}

void QXFilterViewController::reloadUI()
{
    const auto vm = filterViewModel();
    loadViewIfNeeded();
    observeViewModel();
    // Only hidden here: whether a bound row shows (its filter may be kept hidden) and where is
    // the list's layout.
    if (!vm || !vm->isValid())
        hide();
    if (vm)
        vm->validateExpansion();
    // validateExpansion may have changed the state and so started a slide through the observer.
    // This call stops it and puts the parts at their final place, so a rebound row doesn't animate
    // from the previous filter's state.
    validateExpansionAnimated(false);
}

bool QXFilterViewController::eventFilter(QObject* watched, QEvent* event)
{
    // placeParts sizes the container before the tool part, so the resize it causes arrives here
    // with equal heights and doesn't start another round.
    if (watched == m_toolController && event->type() == QEvent::Resize && !isAnimatingExpansion()
        && m_toolController->height() != m_toolContainer->height())
        validateExpansionAnimated(false);
    // The tool part grew or shrank (its panels came or went): the row's place follows.
    if (watched == m_toolController && event->type() == QEvent::LayoutRequest && !isAnimatingExpansion()
        && rowHeight() != m_lastHeight)
        validateExpansionAnimated(false);
    return QXZevAbstractViewController::eventFilter(watched, event);
}

int QXFilterViewController::toolHeight() const
{
    return m_toolController ? m_toolController->minimumHeight() : 0;
}

// Expanded, the tool's top is the header height H, so a tool of 100 gives H + 100. Collapsed, the
// top is H - 100, the sum is just H, and the row is as tall as its header.
int QXFilterViewController::rowHeight() const
{
    const int header = int(QXAdjustListHeaderController::kHeight);
    const int tool = toolHeight();
    return std::max(header, int(std::lround(m_toolTopConstant)) + tool);
}

bool QXFilterViewController::isAnimatingExpansion() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void QXFilterViewController::setToolTopConstant(double constant)
{
    m_toolTopConstant = constant;
    placeParts();
    const int height = rowHeight();
    if (height != m_lastHeight) {
        // Stored before the callback, so a layout that comes back here with the same height isn't
        // reported twice. The initial -1 makes the first placement report.
        m_lastHeight = height;
        if (heightDidChange)
            heightDidChange();
    }
}

void QXFilterViewController::validateExpansionAnimated(bool animated)
{
    const auto vm = filterViewModel();
    const bool expanded = vm && vm->expanded();
    const double H = QXAdjustListHeaderController::kHeight;
    const double T = toolHeight();
    const double B = m_toolContainer->height();
    // The larger of the container's present height and the wanted one is used, so the tool is
    // fully behind the header even when one has changed and the other hasn't. With 120 and 80, the
    // collapsed top is H - 120.
    const double collapsedTop = H - std::max(B, T);
    const double target = expanded ? H : collapsedTop;
    const double start = expanded ? collapsedTop : H;
    const double current = m_toolTopConstant;

    m_headerBottomPriority = 1;
    m_toolTopPriority = 999;
    if (m_animation)
        m_animation->stop();
    const QDateTime date = QDateTime::currentDateTimeUtc().addMSecs(0);
    // Two layouts within one millisecond still tell apart.
    m_animationValidationDate = date <= m_animationValidationDate ? m_animationValidationDate.addMSecs(1) : date;
    const QDateTime mine = m_animationValidationDate;
    // The date marks this call. If a newer call has replaced it by the time the slide ends, or
    // while heightDidChange runs, the priorities are left to the newer one. They end as 1 and 999
    // when expanded, 999 and 1 when collapsed.
    const auto finish = [this, mine, expanded] {
        if (mine != m_animationValidationDate)
            return;
        m_headerBottomPriority = expanded ? 1 : 999;
        m_toolTopPriority = 1000 - m_headerBottomPriority;
    };
    // qFuzzyCompare is relative and fails around zero, hence the 1 added to both sides.
    const bool slide = animated && !qFuzzyCompare(current + 1, target + 1);
    if (!slide) {
        setToolTopConstant(target);
        finish();
        return;
    }
    // A slide runs from the opposite end, not from where an interrupted one stopped. Expanding a
    // tool of 100 starts at H - 100, is at H - 50 after 125 of the 250 ms and ends at H, while the
    // row grows from H to H + 100.
    setToolTopConstant(start);
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(kExpandAnimationMs);
    animation->setStartValue(start);
    animation->setEndValue(target);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { setToolTopConstant(value.toDouble()); });
    QObject::connect(animation, &QVariantAnimation::finished, this, finish);
    m_animation = animation;
    // The animation deletes itself once stopped, and the QPointer then clears, so later checks of
    // m_animation see null.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void QXFilterViewController::placeParts()
{
    const int H = int(QXAdjustListHeaderController::kHeight);
    m_headerContainer->setGeometry(0, 0, width(), H);
    // The members are used here, not the accessors, which would create the controllers during an
    // early resize.
    if (m_headerController && m_headerController->view())
        m_headerController->view()->setGeometry(0, 0, width(), H);
    const int T = toolHeight();
    m_toolContainer->setGeometry(0, int(std::lround(m_toolTopConstant)), width(), T);
    if (m_toolController)
        m_toolController->setGeometry(0, 0, width(), T);
    m_headerContainer->raise();
}

void QXFilterViewController::resizeEvent(QResizeEvent* event)
{
    QXZevAbstractViewController::resizeEvent(event);
    placeParts();
}

void QXFilterViewController::filterViewModelShowMenuOnHeader(QXFilterViewModel*)
{
    if (m_menuController)
        m_menuController->showMenuOn(headerController()->view());
}

void QXFilterViewController::filterViewModelShowMenuOnTool(QXFilterViewModel*)
{
    if (m_menuController)
        m_menuController->showMenuOn(headerController()->view());
}

void QXFilterViewController::filterViewModelUpdateBorder(QXFilterViewModel* viewModel)
{
    headerController()->updateBorderHidden(viewModel->borderHidden(), viewModel->borderImage());
    if (viewModel->expanded())
        toolController()->updateBorderHidden(viewModel->borderHidden());
}
