/*
 * Shows the filters of the active layer as rows of an outline view, with a header above them, a
 * workspace row where workspaces exist and a footer row. Notifications from the document, its
 * processor and the active layer mostly lead to scheduleReconfigureOutlineView, whose timer folds
 * them into one rebuild. As data source and delegate, the controller binds row views to
 * filtersArray by index and hides rows left without a layer. In the lens modes a panel slides over
 * the disabled list, and a transit hold lasts until the slide ends. addObservers must run again
 * whenever the processor or the active layer changes.
 */
#include "Classes/Panels/Effects/AdjustList/QXAdjustListViewController.h"

#include "Classes/Commands/QXUIReaction.h"
#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Panels/Effects/AdjustHeader/QXAdjustHeaderViewController.h"
#include "Classes/Panels/Effects/AdjustList/Header/QXAdjustListHeaderController.h"
#include "Classes/Panels/Effects/AdjustList/Lens/QXLensAndTransformPanelBase.h"
#include "Classes/Panels/Effects/AdjustList/QXOutlineFooterViewController.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterModuleBuilder.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterViewController.h"
#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Panels/Effects/EffectPanel/QXEffectViewModel.h"
#include "Classes/Panels/Effects/Factory/QXFiltersVCFactory.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXToolbarHeaderProtocol.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Services/QXWorkspaceSelectionProtocol.h"
#include "Frameworks/QXClasses/QXScheduledOperation.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXArrowBackgroundView.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "Frameworks/QXServices/UI/Helpers/QXViewAdditions.h"
#include "Platform/QXDispatch.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QPainter>
#include <QScrollBar>
#include <QTimer>

namespace {
// Going from 1007 to 1008 counts as staying in the lens modes: transitPostEnter then neither opens
// the panel again nor closes it.
const QList<quint64> kLensModes { 1007, 1008 };
const QList<quint64> kMaskModes { 1, 9, 10 };
constexpr quint64 kHandMode = 2;
constexpr int kDisableViewTopInset = 10;

// Names the file, function and line where a transit hold is taken. The three-argument form of arg
// fills all places in one pass, so a percent sign inside an argument is not expanded again.
QString holdTag(const char* function, int line)
{
    return QStringLiteral("[%1 %2]:%3").arg(QStringLiteral("QXAdjustListViewController.cpp"),
        QString::fromLatin1(function), QString::number(line));
}
} // namespace

// Adds an entry only where the locator resolves no class for the protocol yet, so an
// implementation registered earlier stays in force. Entries refer to classes by name, so the names
// here must match those the classes are registered under.
void QXAdjustListViewController::registerWithLocator(QXInjectorService& locator)
{
    QXProperClass::registerClass<QXAdjustListViewController, QXAdjustListProtocol>(
        QStringLiteral("QXAdjustListViewController"));
    QXAdjustListHeaderController::registerClass();
    if (locator.resolveImplementationClassForProtocol(typeid(QXAdjustListProtocol)).isEmpty())
        locator.addEntry<QXAdjustListProtocol>(
            QXInjectorService::Table::Toolbar, QStringLiteral("QXAdjustListViewController"));
    if (locator.resolveImplementationClassForProtocol(typeid(QXAdjustListHeaderProtocol)).isEmpty())
        locator.addEntry<QXAdjustListHeaderProtocol>(
            QXInjectorService::Table::Toolbar, QXAdjustListHeaderController::kClassName);
    QXAdjustHeaderViewController::registerWithLocator(locator);
}

// The workspace container starts without a parent because it is shown as a row of the outline,
// which gets it from viewForRow. The other parts belong to the widget tree from the start.
QXAdjustListViewController::QXAdjustListViewController(QWidget* parent)
    : QXViewController(parent)
    , m_headerContainer(new QXContainer(this))
    , m_outlineContainer(new QWidget(this))
    , m_outlineView(new QXSOutlineView(m_outlineContainer, kPoolSize))
    , m_workspaceContainer(new QXContainer)
    , m_additionalFiltersContainer(new QWidget(m_outlineContainer))
    , m_shadowImageView(new QWidget(this))
{
    m_rebuildTimer.setSingleShot(true);
    m_rebuildTimer.setInterval(kRebuildDelayMs);
    // While the app state is animating or the adjusters are not visible, the timeout only arms the
    // timer again, so the rebuild waits in steps of kRebuildDelayMs. Without an app state it goes
    // ahead at once.
    QObject::connect(&m_rebuildTimer, &QTimer::timeout, this, [this] {
        QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
        const auto appState = doc ? doc->appState() : nullptr;
        if (appState && (appState->isAnimating() || !appState->isAdjustersVisible()))
            scheduleReconfigureOutlineView();
        else
            reconfigureOutlineView();
    });
    KRCommon::applyScroller(0, m_outlineView);
    // Rows fill the width: no side scroller covers them.
    m_outlineView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_outlineView->setDrawsShadow(true);
    // The list never takes the keyboard: Tab, Esc and the tool keys stay the window's.
    m_outlineView->setFocusPolicy(Qt::NoFocus);
    m_shadowImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_shadowImageView->hide();
    m_additionalFiltersContainer->setAttribute(Qt::WA_NoSystemBackground);

    // The lens panel waits above the list, out of sight, until its modes.
    m_lensCorrectionVC = QXLensAndTransformPanelBase::newInstance();
    m_lensCorrectionVC->setParent(m_additionalFiltersContainer);
    auto* line = new QWidget(m_additionalFiltersContainer);
    line->setObjectName(QStringLiteral("lensTopLine"));
    line->setAutoFillBackground(true);
    QPalette black = line->palette();
    black.setColor(QPalette::Window, Qt::black);
    line->setPalette(black);
    m_additionalFiltersContainer->hide();

    QObject::connect(m_outlineView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeParts(); });
    // This observer must stay the first entry of m_observers, because addObservers erases
    // everything from the second one on.
    m_observers.emplace_back(QXSOutlineView::kQXSOutlineViewDidChangeStateScrollNotification, m_outlineView,
        [this](const QXNotification& n) {
            const bool status = n.userInfo.value(QXSOutlineView::kStatusKey).toBool();
            m_shadowImageView->setVisible(status && m_outlineView->verticalScrollBar()->value() > 0);
        });
    // The outline takes its rows on the next pass, once the controller is whole.
    qxdispatch::afterMs(0, whileAlive(this, [this](auto*) {
        // setMainModel may have attached the outline before this pass ran; the flag keeps it from
        // being done twice.
        if (m_outlineConfigured)
            return;
        m_outlineConfigured = true;
        m_outlineView->setDataSource(this);
        m_outlineView->setDelegate(this);
        m_outlineView->reloadData();
    }));
}

QXAdjustListViewController::~QXAdjustListViewController()
{
    *m_alive = false;
    // Drops the unlock that scrollToEffect may have left scheduled for this object.
    cancelScheduledOperations(this);
    if (m_lensAnimation)
        m_lensAnimation->stop();
    // A slide cut short still gives its hold back, or the document would wait in transit.
    m_slideHold.reset();
    m_observers.clear();
    // The outline is a child widget and is destroyed only by the base class destructor, so it must
    // stop turning to this object for rows before then.
    m_outlineView->setDataSource(nullptr);
    m_outlineView->setDelegate(nullptr);
    // Without a parent no widget would delete the container; with one, deleting it is the parent's
    // job.
    if (!m_workspaceContainer->parent())
        delete m_workspaceContainer;
}

// ---------------------------------------------------------------- document

void QXAdjustListViewController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // Stored first, because didChangeMainModel reads m_document during the call below. The
    // reference is weak, so later uses have to lock it and may find the document gone.
    m_document = mainModel;
    setMainModel(mainModel ? mainModel->documentObject() : static_cast<QObject*>(nullptr));
}

void QXAdjustListViewController::setMainModelWithAnimationListener(
    const std::shared_ptr<QXMainModelProtocol>& mainModel, QXAnimationListenerProtocol* listener)
{
    m_animationListener = listener;
    // A listener that is not a QObject gives null here, and reconfigureOutlineView then rebuilds
    // without it. Both fields are set before the model, whose change schedules a rebuild.
    m_listenerObject = dynamic_cast<QObject*>(listener);
    setMainModel(mainModel);
}

void QXAdjustListViewController::setMainModel(QObject* mainModel)
{
    if (!m_outlineConfigured) {
        m_outlineConfigured = true;
        m_outlineView->setDataSource(this);
        m_outlineView->setDelegate(this);
        m_outlineView->reloadData();
    }
    // Compared before the base class stores the new model. Setting the same model again is ignored
    // once a header exists; until then it runs through, so that a document which comes later can
    // still bring its header.
    const bool changed = mainModel != this->mainModel();
    QXViewController::setMainModel(mainModel);
    if (!changed && m_header)
        return;
    didChangeMainModel();
}

void QXAdjustListViewController::didChangeMainModel()
{
    const auto document = m_document.lock();
    auto& locator = QXInjectorService::shared();
    // The header, like the workspace selector below, is made once, for the first document that
    // arrives. After that it is only given the new document, which may be null.
    if (!m_header && document) {
        m_header = locator.makeInstanceByProtocol<QXToolbarHeaderProtocol>(document);
        if (m_header && m_header->view())
            m_headerContainer->addContentWithFitToSize(m_header->view());
    } else if (m_header) {
        m_header->setMainModel(document);
    }
    if (workspacesExist()) {
        if (!m_workspace && document) {
            m_workspace = locator.makeInstanceByProtocol<QXWorkspaceSelectionProtocol>(document);
            if (m_workspace && m_workspace->view())
                m_workspaceContainer->addContentWithFitToSize(m_workspace->view());
        } else if (m_workspace) {
            m_workspace->setMainModel(document);
        }
    }
    if (m_footer)
        m_footer->setMainModel(mainModel());
    if (m_lensCorrectionVC)
        m_lensCorrectionVC->setMainModel(mainModel());
    // The new model can bring another processor and active layer, so the subscriptions move over
    // before the rebuild is scheduled.
    addObservers();
    scheduleReconfigureOutlineView();
    placeParts();
}

std::shared_ptr<QXRavxProcessor> QXAdjustListViewController::processor() const
{
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    return doc ? doc->imageProcessor() : nullptr;
}

// Null when there is no processor or its active layer is not a QXIPLayer. filtersArray then
// returns an empty list, so the filter rows have nothing to bind and stay hidden.
std::shared_ptr<QXIPLayer> QXAdjustListViewController::activeLayer() const
{
    const auto p = processor();
    return p ? std::dynamic_pointer_cast<QXIPLayer>(p->activeLayer()) : nullptr;
}

QList<std::shared_ptr<QXIPLayer>> QXAdjustListViewController::filtersArray() const
{
    const auto active = activeLayer();
    return active ? active->layers() : QList<std::shared_ptr<QXIPLayer>> {};
}

// Holds only what lasts as long as the document. Subscriptions to the processor and the active
// layer live in m_observers instead, because those objects can be replaced while the document
// stays; the second record here renews them when the processor changes.
QList<QXNotificationObserverRecord> QXAdjustListViewController::notificationObserversForMainModel()
{
    QObject* document = mainModel();
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(document);
    if (!doc)
        return {};
    QList<QXNotificationObserverRecord> records;
    records << QXNotificationObserverRecord::instanceWithTarget(
        this, [this](const QXNotification&) { transitPostEnter(); }, QXAppStateService::kQXTransitPostEnterNotification,
        doc->appState().get());
    records << QXNotificationObserverRecord::instanceWithTarget(
        this,
        [this](const QXNotification&) {
            addObservers();
            activeLayerDidChange();
        },
        QXDocumentNotification::didChangeImageProcessor(), document);
    return records;
}

// Subscribes to the objects that are current at this moment. With document, processor and active
// layer present there are six entries: the scroll observer at the front is kept, and the other
// five are dropped and made anew. The erase relies on that first entry being there.
void QXAdjustListViewController::addObservers()
{
    m_observers.erase(m_observers.begin() + 1, m_observers.end()); // the outline's scroll state stays
    QObject* document = mainModel();
    if (document)
        m_observers.emplace_back(QXUIReaction::kQXScrollToEffectNotification, document, [this](const QXNotification& n) {
            scrollToEffect(n.userInfo.value(QXUIReaction::kEffectIDKey).toString());
        });
    const auto p = processor();
    m_observedProcessor = p.get();
    if (p) {
        // A loaded image rebuilds the rows at once, past both the delay and the timeout's check
        // for running animations. Changed sublayers, below, wait for the timer.
        m_observers.emplace_back(QXRavxProcessor::kQXImageProcessorImageDidLoad, p.get(),
            [this](const QXNotification&) { scheduleReconfigureOutlineViewForceReload(true); });
        m_observers.emplace_back(QXRavxProcessor::kQXImageProcessorActiveLayerDidChange, p.get(),
            [this](const QXNotification&) { activeLayerDidChange(); });
    }
    const auto active = activeLayer();
    m_observedActiveLayer = active.get();
    if (active) {
        m_observers.emplace_back(kQXLayerDidChangeSublayersNotification, active.get(),
            [this](const QXNotification&) { scheduleReconfigureOutlineView(); });
        m_observers.emplace_back(kQXLayerDidAddAdjustLayerNotification, active.get(),
            [this](const QXNotification& n) { layerDidAddAdjustLayer(n); });
    }
}

void QXAdjustListViewController::activeLayerDidChange()
{
    addObservers();
    scheduleReconfigureOutlineView();
    // The rows now stand for another layer's filters, so the old scroll position no longer means
    // anything.
    m_outlineView->verticalScrollBar()->setValue(0);
}

void QXAdjustListViewController::showEvent(QShowEvent* event)
{
    QXViewController::showEvent(event);
    scheduleReconfigureOutlineView();
}

// ---------------------------------------------------------------- rebuild

void QXAdjustListViewController::scheduleReconfigureOutlineViewForceReload(bool force)
{
    if (force) {
        // The forced rebuild takes the place of a pending one; with the timer left running, a
        // second would follow.
        m_rebuildTimer.stop();
        reconfigureOutlineView();
        return;
    }
    // Starting a running timer begins its interval again, so a burst of changes ends in one
    // rebuild, kRebuildDelayMs after the last of them.
    m_rebuildTimer.start();
}

void QXAdjustListViewController::reconfigureOutlineView()
{
    const std::weak_ptr<bool> alive = m_alive;
    auto block = whileAlive(alive, [this](const auto&) {
        ++m_rebuildCount;
        m_outlineView->reconfigureItems();
    });
    QXAnimationListenerProtocol* listener = m_listenerObject ? m_animationListener : nullptr;
    // The listener may run the block as part of its own animation, which is why the block is
    // guarded by m_alive. A null listener or a false result means nobody took it, and it runs here
    // without animation.
    if (!listener || !listener->performAnimationWithBlock(block, this))
        block();
}

bool QXAdjustListViewController::isFilterRow(int row) const
{
    const int index = filterIndexOfRow(row);
    return row != kFooterRow && index >= 0 && row < kFooterRow;
}

QWidget* QXAdjustListViewController::viewForRow(QXSOutlineView*, int row, QWidget* reusable)
{
    if (row == kFooterRow) {
        // The footer is made on the first request and then kept. Each request fills it again,
        // after giving it the current model if that has changed.
        if (!m_footer) {
            m_footer = new QXOutlineFooterViewController;
            m_footer->setMainModel(mainModel());
        }
        if (m_footer->mainModel() != mainModel())
            m_footer->setMainModel(mainModel());
        m_footer->fillWithModel();
        return m_footer;
    }
    if (row == kWorkspaceRow && workspacesExist())
        return m_workspaceContainer;
    // No reusable view, or one of another type, makes the cast null and leads to a new row. The
    // height hook is set only then, since a reused row still has it, while the binding below is
    // done for both.
    auto* filterRow = dynamic_cast<QXFilterViewController*>(reusable);
    if (!filterRow) {
        filterRow = QXFilterModuleBuilder::filterViewController();
        const QPointer<QXSOutlineView> outline(m_outlineView);
        filterRow->heightDidChange
            = whileAlive(outline, [](auto* outline) { outline->noteHeightOfRowsChanged(); });
    }
    bindFilterRow(filterRow, filterIndexOfRow(row));
    return filterRow;
}

void QXAdjustListViewController::bindFilterRow(QXFilterViewController* row, int filterIndex)
{
    const auto vm = row->filterViewModel();
    const auto model = vm ? vm->model() : nullptr;
    if (!model)
        return;
    const auto filters = filtersArray();
    model->setMainModel(mainModel());
    // An index outside the list binds null rather than leaving the previous layer in place. With 3
    // filters, index 2 gets the last one and index 3 gets none, so isRowHidden hides that row.
    model->setLayer(filterIndex >= 0 && filterIndex < filters.size() ? filters[filterIndex] : nullptr);
}

int QXAdjustListViewController::heightOfRow(QXSOutlineView*, int row)
{
    if (row == kFooterRow)
        return QXOutlineFooterViewController::kHeight;
    if (row == kWorkspaceRow && workspacesExist())
        return m_workspace && m_workspace->view() ? m_workspace->view()->sizeHint().height() : 0;
    // A row whose view is not there yet counts as 0 high, and the limit at 0 keeps the offset from
    // making a very low row negative.
    const auto* filterRow = filterViewControllerAtRow(row);
    // The next row starts a little above this one's bottom.
    return filterRow ? std::max(0, filterRow->rowHeight() + kFilterRowBottomOffset) : 0;
}

bool QXAdjustListViewController::isRowHidden(QXSOutlineView*, int row)
{
    if (row == kFooterRow) {
        const auto active = activeLayer();
        return !active || active->visibleLayers().isEmpty();
    }
    if (row == kWorkspaceRow && workspacesExist())
        return !m_workspace;
    const auto* filterRow = filterViewControllerAtRow(row);
    const auto vm = filterRow ? filterRow->filterViewModel() : nullptr;
    const auto layer = vm && vm->model() ? vm->model()->layer() : nullptr;
    // A row without a layer counts as hidden, which keeps the unused rows of the pool out of
    // sight.
    return !layer || layer->hidden();
}

QXFilterViewController* QXAdjustListViewController::filterViewControllerAtRow(int row) const
{
    if (!isFilterRow(row))
        return nullptr;
    return dynamic_cast<QXFilterViewController*>(m_outlineView->viewAtRow(row));
}

QXFilterViewController* QXAdjustListViewController::filterViewControllerForFilter(
    const std::shared_ptr<QXIPLayer>& filter) const
{
    if (!filter)
        return nullptr;
    // Goes by the layer each row is bound to, not by its index in filtersArray, so the answer fits
    // what the list shows even while a rebuild is pending. A hidden filter counts as not found.
    for (int row = 0; row < kFooterRow; ++row) {
        auto* filterRow = filterViewControllerAtRow(row);
        const auto vm = filterRow ? filterRow->filterViewModel() : nullptr;
        if (vm && vm->model() && vm->model()->layer() == filter && !filter->hidden())
            return filterRow;
    }
    return nullptr;
}

QXFilterViewController* QXAdjustListViewController::filterViewControllerForEffect(const QString& effectIdentifier) const
{
    for (int row = 0; row < kFooterRow; ++row) {
        auto* filterRow = filterViewControllerAtRow(row);
        const auto vm = filterRow ? filterRow->filterViewModel() : nullptr;
        const auto layer = vm && vm->model() ? vm->model()->layer() : nullptr;
        if (!layer || layer->hidden())
            continue;
        // A filter can hold several effects, so each visible row's whole set is searched; the
        // first row with a match wins.
        for (const auto& effect : QXFiltersVCFactory::childsForLayer(layer))
            if (effect && effect->identifier() == effectIdentifier)
                return filterRow;
    }
    return nullptr;
}

// ---------------------------------------------------------------- drag and selection

bool QXAdjustListViewController::canDragRow(QXSOutlineView*, int row)
{
    if (!itemDraggingEnabled())
        return false;
    const auto* filterRow = filterViewControllerAtRow(row);
    const auto vm = filterRow ? filterRow->filterViewModel() : nullptr;
    const auto layer = vm && vm->model() ? vm->model()->layer() : nullptr;
    // The row of the develop layer cannot be picked up, nor can a row without a layer.
    return layer && layer->identifier() != QXIPLayer::kQXDevelopLayerIdentifier;
}

// The range also takes in rows that hold no filter; didMoveRow ignores a move that ends on one.
std::pair<int, int> QXAdjustListViewController::dropRangeForRow(QXSOutlineView*, int)
{
    // The footer is the first row nothing lands on.
    return { 0, kFooterRow - 1 };
}

void QXAdjustListViewController::didMoveRow(QXSOutlineView*, int from, int to)
{
    // Rows include the workspace and footer as well as filters, so both ends are turned into
    // filter indices first. A move that starts or ends outside the filter list changes nothing.
    const int source = filterIndexOfRow(from);
    const int target = filterIndexOfRow(to);
    const auto filters = filtersArray();
    const auto active = activeLayer();
    if (!active || source < 0 || target < 0 || source >= filters.size() || target >= filters.size())
        return;
    active->moveLayer(filters[source], target);
}

void QXAdjustListViewController::didClickRow(QXSOutlineView*, int row, QMouseEvent*)
{
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto appState = doc ? doc->appState() : nullptr;
    const auto p = processor();
    // Outside the mask modes a click on a row does nothing here.
    if (!appState || !p || !appState->isCurrentMode(kMaskModes))
        return;
    const auto* filterRow = filterViewControllerAtRow(row);
    const auto vm = filterRow ? filterRow->filterViewModel() : nullptr;
    const auto layer = vm && vm->model() ? vm->model()->layer() : nullptr;
    if (layer) {
        p->setEditedLayer(layer);
        return;
    }
    // A click on a row without a layer, such as the footer, ends the editing: the edited layer is
    // cleared before the transit to kHandMode starts.
    p->setEditedLayer(nullptr);
    appState->transitStartWithRelease(kHandMode);
}

// ---------------------------------------------------------------- scrolling

void QXAdjustListViewController::scrollToEffect(const QString& effectIdentifier)
{
    const std::weak_ptr<bool> alive = m_alive;
    // The unlock is scheduled before the lock is tested, so a request that goes on to be ignored
    // schedules it too.
    scheduleOperation(this, kAutoScrollLockOperation,
        whileAlive(alive, [this](const auto&) { m_isAutoScrollLocked = false; }), kAutoScrollLockSeconds);
    if (m_isAutoScrollLocked)
        return;
    // The first request takes the lock and scrolls; those after it are dropped until the unlock
    // runs, so a run of them does not make the list jump about.
    m_isAutoScrollLocked = true;
    auto* row = filterViewControllerForEffect(effectIdentifier);
    const auto vm = row ? row->filterViewModel() : nullptr;
    if (vm && vm->model())
        scrollToFilter(vm->model()->layer());
}

void QXAdjustListViewController::scrollToFilter(const std::shared_ptr<QXIPLayer>& filter)
{
    const std::weak_ptr<QXIPLayer> weakFilter = filter;
    qxdispatch::afterMs(kScrollDelayMs, whileAlive(this, [this, weakFilter](auto*) {
        // Looked up only after the delay, because a rebuild in the meantime can bind the filter to
        // another row. A filter that no longer exists locks to null and finds no row.
        QXFilterViewController* row = filterViewControllerForFilter(weakFilter.lock());
        if (!row || !row->isVisibleTo(m_outlineView->widget()))
            return;
        const int rowTop = row->y();
        const int rowHeight = row->rowHeight();
        const int rowBottom = rowTop + rowHeight;
        const int visibleTop = m_outlineView->verticalScrollBar()->value();
        const int visibleBottom = visibleTop + m_outlineView->viewport()->height();
        // Take a viewport 400 high scrolled to 100, which shows 100 to 500, and a row 100 high. At
        // 450 its bottom, 550, is cut off, so the list scrolls to 150. At 120 there are 280 free
        // below it, more than its height, so it moves to the top. At 380 only 20 are free and the
        // list stays put.
        if (rowBottom > visibleBottom)
            animateScrollTo(rowBottom - m_outlineView->viewport()->height());
        else if (visibleBottom - rowBottom > rowHeight)
            animateScrollTo(rowTop);
    }));
}

void QXAdjustListViewController::animateScrollTo(int value)
{
    QScrollBar* bar = m_outlineView->verticalScrollBar();
    // A target beyond the end, as for a row near the bottom, is cut to the bar's range. The
    // running scroll is stopped so that two animations do not pull at one bar, and the new one
    // starts from the value reached.
    value = std::clamp(value, bar->minimum(), bar->maximum());
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(200);
    animation->setStartValue(bar->value());
    animation->setEndValue(value);
    const QPointer<QScrollBar> weakBar(bar);
    QObject::connect(animation, &QVariantAnimation::valueChanged, this,
        whileAlive(weakBar, [](auto* shown, const QVariant& v) { shown->setValue(v.toInt()); }));
    m_scrollAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void QXAdjustListViewController::layerDidAddAdjustLayer(const QXNotification& notification)
{
    // A value of any other type comes out null here. The notification is then ignored, as it is
    // for a layer that is not among the active layer's filters.
    const auto added = notification.userInfo.value(kQXEffectSelectionAddedLayer).value<std::shared_ptr<QXLayerProtocol>>();
    const auto addedLayer = std::dynamic_pointer_cast<QXIPLayer>(added);
    if (!notification.sender || !addedLayer || !filtersArray().contains(addedLayer))
        return;
    qxdispatch::afterMs(kScrollToBottomDelayMs, whileAlive(this, [](auto* self) {
        // The new row may still wait for its rebuild: bind it first, then go to the end.
        if (self->m_rebuildTimer.isActive())
            self->scheduleReconfigureOutlineViewForceReload(true);
        qxview::scrollToBottom(self->m_outlineView);
    }));
}

// ---------------------------------------------------------------- lens panel

void QXAdjustListViewController::transitPostEnter()
{
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto appState = doc ? doc->appState() : nullptr;
    if (!appState)
        return;
    if (appState->isToMode(kLensModes)) {
        if (!appState->isFromMode(kLensModes))
            showLensCorrectionPanel();
    } else {
        // Runs on entering any mode outside the lens modes; the call returns at once when the
        // panel is not open.
        hideAdditionalFilterAnimated(true);
    }
}

void QXAdjustListViewController::showLensCorrectionPanel()
{
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    if (!m_lensCorrectionVC || !doc)
        return;
    m_showLensController = true;
    m_lensCorrectionVC->setMainModel(mainModel());
    const auto active = activeLayer();
    const auto develop = active ? active->developLayer() : nullptr;
    // The panel gets a new view model only if the develop layer has an effect, and it is built on
    // the first one; otherwise the panel keeps what it had.
    if (develop && !develop->effects().isEmpty()) {
        auto viewModel = std::make_shared<QXEffectViewModel>(mainModel());
        viewModel->setLayer(develop);
        viewModel->setEffect(develop->effects().first());
        m_lensCorrectionVC->setViewModel(viewModel);
    }
    const double height = m_lensCorrectionVC->sizeHint().height();
    // The constant is how much of the panel is still out of sight. With a height of 200 it starts
    // at 200, where placeParts shows none of the panel, and the slide to 0 brings in all of it.
    // Placing the parts before the slide keeps the panel from appearing at an older position.
    m_topSpaceFilterConstant = height;
    m_topSpaceFilterPriority = 999;
    m_additionalFiltersContainer->show();
    placeParts();
    // Kept until the slide's finish step releases it. The new hold is made before the assignment
    // destroys the old one, so a slide that interrupts another leaves no gap between the two.
    m_slideHold = std::make_unique<QXTransitHold>(*doc->appState(), holdTag(__func__, __LINE__));
    slideLensPanel(0, kLensSlideMs);
}

void QXAdjustListViewController::hideAdditionalFilterAnimated(bool animated)
{
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    if (!m_showLensController || !doc)
        return;
    // Cleared before the slide starts, because the finish step reads this flag to decide whether
    // the container is to be hidden.
    m_showLensController = false;
    m_slideHold = std::make_unique<QXTransitHold>(*doc->appState(), holdTag(__func__, __LINE__));
    slideLensPanel(m_lensCorrectionVC ? m_lensCorrectionVC->sizeHint().height() : 0, animated ? kLensSlideMs : 0);
}

bool QXAdjustListViewController::hasSlideHold() const
{
    return m_slideHold && m_slideHold->isHeld();
}

void QXAdjustListViewController::slideLensPanel(double to, int durationMs)
{
    // An animation stopped before its end does not emit finished, so the old slide cannot run its
    // closing step in the middle of the new one.
    if (m_lensAnimation)
        m_lensAnimation->stop();
    validateFitersContainer();
    const std::weak_ptr<bool> alive = m_alive;
    auto finish = whileAlive(alive, [this](const auto&) {
        m_topSpaceFilterPriority = m_showLensController ? 999 : 1;
        if (!m_showLensController)
            m_additionalFiltersContainer->hide();
        placeParts();
        if (m_slideHold)
            m_slideHold->release();
    });
    // Without a duration the end state is set within this call, and the hold is already released
    // when it returns.
    if (durationMs <= 0) {
        m_topSpaceFilterConstant = to;
        finish();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(durationMs);
    // Starts from the present offset, so closing a panel of 200 that is half open runs from 100 to
    // 200 without a jump.
    animation->setStartValue(m_topSpaceFilterConstant);
    animation->setEndValue(to);
    QObject::connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_topSpaceFilterConstant = value.toDouble();
        placeParts();
    });
    QObject::connect(animation, &QVariantAnimation::finished, this, finish);
    m_lensAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget* QXAdjustListViewController::disableView() const
{
    return m_disableView.data();
}

void QXAdjustListViewController::validateFitersContainer()
{
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto appState = doc ? doc->appState() : nullptr;
    // Follows the mode being entered, not m_showLensController, so on leaving the lens modes the
    // list is usable again while the panel is still sliding out.
    const bool lensMode = appState && appState->isToMode(kLensModes);
    m_outlineView->setEnabled(!lensMode);
    m_outlineView->setVerticalScrollBarPolicy(lensMode ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (lensMode) {
        if (!m_disableView) {
            m_disableView = new QXArrowBackgroundView(m_outlineContainer);
            m_disableView->setBackgroundColor(kDisableViewColor);
        }
        m_disableView->show();
    } else if (m_disableView) {
        // Deleting the view clears the guarded pointer, which placeParts tests right after.
        delete m_disableView.data();
    }
    placeParts();
}

// ---------------------------------------------------------------- layout

void QXAdjustListViewController::placeParts()
{
    // Without a header this is 0 and the list takes the full height.
    const int headerHeight = m_header && m_header->view() ? m_header->view()->sizeHint().height() : 0;
    m_headerContainer->setGeometry(0, 0, width(), headerHeight);
    m_outlineContainer->setGeometry(0, headerHeight, width(), std::max(0, height() - headerHeight));
    m_outlineView->setGeometry(m_outlineContainer->rect());
    m_shadowImageView->setGeometry(0, headerHeight, width(), 6);
    m_shadowImageView->raise();
    const int panelHeight = m_lensCorrectionVC ? m_lensCorrectionVC->sizeHint().height() : 0;
    // The panel slides in from above: its offset is the top constant.
    const int shown = std::max(0, panelHeight - int(std::lround(m_topSpaceFilterConstant)));
    // The extra point is for the black line on top. With a panel of 200 and a constant of 50, 150
    // are shown: the container is 151 high and the panel sits at -49, so its lower edge meets the
    // container's.
    m_additionalFiltersContainer->setGeometry(0, 0, width(), shown + 1);
    if (m_lensCorrectionVC)
        m_lensCorrectionVC->setGeometry(0, shown - panelHeight + 1, width(), panelHeight);
    if (auto* line = m_additionalFiltersContainer->findChild<QWidget*>(QStringLiteral("lensTopLine")))
        line->setGeometry(0, 0, width(), 1);
    m_additionalFiltersContainer->raise();
    if (m_disableView) {
        // The overlay starts a little under the panel: a container 151 high puts its top at 141.
        // The limit at 0 holds while the panel is nearly or fully out of sight.
        const int top = std::max(0, shown + 1 - kDisableViewTopInset);
        m_disableView->setGeometry(0, top, width(), std::max(0, m_outlineContainer->height() - top));
        m_disableView->raise();
        // Raising the overlay put it above the panel, so the panel has to come to the front again.
        m_additionalFiltersContainer->raise();
    }
}

void QXAdjustListViewController::resizeEvent(QResizeEvent* event)
{
    QXViewController::resizeEvent(event);
    placeParts();
}

QColor QXAdjustListViewController::listBackgroundColor()
{
    const QColor background = KRCommon::uiPropertiesColorForKey(kBackgroundColorKey);
    // Used when the colour key yields no valid colour, so paintEvent has a background to fill with
    // either way.
    return background.isValid() ? background : QColor(24, 29, 35);
}

void QXAdjustListViewController::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), listBackgroundColor());
}
