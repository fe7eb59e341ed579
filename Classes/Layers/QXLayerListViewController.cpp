/*
 * Fills a 20-slot outline with the layers of the document's processor and turns clicks, arrow keys
 * and drags back into processor calls. A layer change travels one way: the processor changes, its
 * notification reaches validateLayerList() or validateEditedLayer(), and
 * scheduleReloadOutlineView() redraws the rows, inside the listener's animation if there is one.
 * The multi-selection lives here as sorted layer indexes beside the processor's active layer, and
 * m_lastClickedLayerIdx tells the arrow keys which end of it moves. The document is held weakly,
 * so the methods fetch the processor afresh and cope with having none.
 */
#include "Classes/Layers/QXLayerListViewController.h"

#include "Classes/Commands/QXKeyEventService.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Layers/QXLayersListHeaderController.h"
#include "Classes/Layers/Row/QXLayerViewController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIValidatorProtocol.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

const QList<quint64> kMaskModes { 1, 9, 10 };
const QColor kDefaultBackground(0x22, 0x25, 0x29);

// Both ends are included, so range(2, 5) gives 2, 3, 4, 5; from greater than to gives an empty
// list.
QList<qint64> range(qint64 from, qint64 to)
{
    QList<qint64> indexes;
    for (qint64 index = from; index <= to; ++index)
        indexes << index;
    return indexes;
}

} // namespace

// The classes are registered first, then each protocol gets a default entry if nothing resolves
// for it yet, so an implementation entered earlier stays in force.
void QXLayerListViewController::registerWithLocator(QXInjectorService& locator)
{
    QXProperClass::registerClass<QXLayerListViewController, QXLayerListProtocol>(kClassName);
    QXProperClass::registerClass<QXLayersListHeaderController, QXLayersListHeaderProtocol>(
        QXLayersListHeaderController::kClassName);
    if (locator.resolveImplementationClassForProtocol(typeid(QXLayerListProtocol)).isEmpty())
        locator.addEntry<QXLayerListProtocol>(QXInjectorService::Table::Toolbar, kClassName);
    if (locator.resolveImplementationClassForProtocol(typeid(QXLayersListHeaderProtocol)).isEmpty())
        locator.addEntry<QXLayersListHeaderProtocol>(QXInjectorService::Table::Toolbar,
                                                     QXLayersListHeaderController::kClassName);
}

// The shadow is created after the outline, which puts it above the outline among the sibling
// widgets.
QXLayerListViewController::QXLayerListViewController(QWidget* parent)
    : QXViewController(parent)
    , m_headerContainer(new QXContainer(this))
    , m_outlineView(new QXSOutlineView(this, kSlots))
    , m_shadowImageView(new QWidget(this))
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    const QColor background = KRCommon::uiPropertiesColorForKey(kBackgroundColorKey);
    palette.setColor(QPalette::Window, background.isValid() ? background : kDefaultBackground);
    setPalette(palette);
    const QVariant spacing = KRCommon::uiPropertiesObjectForKey(kItemsSpacingKey);
    if (spacing.isValid())
        m_itemsSpacing = spacing.toInt();
    KRCommon::applyScroller(0, m_outlineView);
    // The list never takes the keyboard: Tab, Esc and the tool keys stay the window's.
    m_outlineView->setFocusPolicy(Qt::NoFocus);
    m_outlineView->setDrawsShadow(true);
    // The shadow lies over the top of the first visible row, so it has to let clicks through to
    // it.
    m_shadowImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_shadowImageView->hide();
    // This must stay the first entry of m_observers: observeProcessor() erases everything from the
    // second one on and relies on this one being in front.
    m_observers.emplace_back(QXSOutlineView::kQXSOutlineViewDidChangeStateScrollNotification, m_outlineView,
                             [this](const QXNotification& n) {
                                 const bool status = n.userInfo.value(QXSOutlineView::kStatusKey).toBool();
                                 m_shadowImageView->setVisible(status && m_outlineView->verticalScrollBar()->value() > 0);
                             });
    // reloadData() calls back into this object for its rows, so the data source and delegate are
    // set before it. No document is set yet, so isRowHidden() hides every slot.
    m_outlineView->setDataSource(this);
    m_outlineView->setDelegate(this);
    m_outlineView->reloadData();
}

// The outline is a child widget and is deleted later, by the QWidget base, when this class's
// members are already gone. Its pointers back to this object are therefore cleared here, and the
// header's too, since it is shared and may outlive the list. The observers go first because their
// handlers capture this.
QXLayerListViewController::~QXLayerListViewController()
{
    m_observers.clear();
    m_outlineView->setDataSource(nullptr);
    m_outlineView->setDelegate(nullptr);
    if (m_header)
        m_header->setDelegate(nullptr);
}

// Asks for room for at most four rows; longer lists scroll. Ten layers with a spacing of 1 give 36
// + 4 * (kRowHeight + 1) + 4 in height, and having no processor counts as one row.
QSize QXLayerListViewController::sizeHint() const
{
    const auto images = processor();
    const int rows = images ? int(std::min<qsizetype>(images->layers().size(), 4)) : 1;
    return { 300, kHeaderHeight + rows * (QXLayerViewController::kRowHeight + m_itemsSpacing) + 4 };
}

// ---------------------------------------------------------------- document

void QXLayerListViewController::setMainModelWithAnimationListener(
    const std::shared_ptr<QXMainModelProtocol>& mainModel, QXAnimationListenerProtocol* listener)
{
    // The listener is a plain pointer, so its QObject side is tracked by a QPointer that turns
    // null when the object is deleted. A listener that is not a QObject leaves that pointer null,
    // and reloads then run without animation.
    m_animationListener = listener;
    m_listenerObject = dynamic_cast<QObject*>(listener);
    setMainModel(mainModel);
}

// Also takes null, which detaches the list. The weak pointer is set before the base call so that
// whatever reads document() from then on sees the new model. The header is made once, with the
// first real model, and afterwards is just passed the new one, null included.
void QXLayerListViewController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    m_document = mainModel;
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : nullptr);
    if (!m_header && mainModel) {
        m_header = QXInjectorService::shared().makeInstanceByProtocol<QXLayersListHeaderProtocol>(mainModel);
        if (m_header && m_header->view()) {
            m_headerContainer->addContentWithFitToSize(m_header->view());
            m_header->setDelegate(this);
        }
    } else if (m_header) {
        m_header->setMainModel(mainModel);
    }
    // The observers move to the new processor before the two refreshes, which read its current
    // state; a change made after that arrives as a notification.
    observeProcessor();
    validateEditedLayer();
    validateLayerList();
}

std::shared_ptr<QXRavxProcessor> QXLayerListViewController::processor() const
{
    const auto model = document();
    return model ? model->imageProcessor() : nullptr;
}

// Index 0 is the bottom layer; -1 means there is no processor.
qint64 QXLayerListViewController::activeIndex() const
{
    const auto images = processor();
    return images ? images->indexOfLayer(images->activeLayer().get()) : -1;
}

// These follow the model rather than its processor: when the model gets another processor, the
// handler moves the processor observers over and refreshes as setMainModel() does. Without a model
// there is nothing to observe.
QList<QXNotificationObserverRecord> QXLayerListViewController::notificationObserversForMainModel()
{
    const auto model = document();
    if (!model)
        return {};
    QList<QXNotificationObserverRecord> records;
    records << QXNotificationObserverRecord::instanceWithTarget(
        this, [this](const QXNotification&) {
            observeProcessor();
            validateEditedLayer();
            validateLayerList();
        },
        QXDocumentNotification::didChangeImageProcessor(), model->documentObject());
    if (const auto state = model->appState())
        records << QXNotificationObserverRecord::instanceWithTarget(
            this, [this](const QXNotification& n) {
                arrowKeyPressed(quint16(n.userInfo.value(QXKeyEventService::QXNotificationUserInfoNSEventKeyCode).toUInt()));
            },
            QXKeyEventService::QXKeyUpOrDownArrowDidPressNotification, state.get());
    return records;
}

// Safe to call repeatedly, since the previous processor's observers are dropped before new ones
// are added. With no processor the list simply stays without them.
void QXLayerListViewController::observeProcessor()
{
    m_observers.erase(m_observers.begin() + 1, m_observers.end()); // the outline's scroll state stays
    m_initialLayerObserver = {};
    const auto images = processor();
    if (!images)
        return;
    // The sender is compared with the current processor, so a late notification from a replaced
    // one does not reload the list.
    const auto relist = [this](const QXNotification& n) {
        if (n.sender == processor().get())
            validateLayerList();
    };
    m_observers.emplace_back(QXRavxProcessor::kQXImageProcessorLayersListDidChange, images.get(), relist);
    m_observers.emplace_back(QXRavxProcessor::kQXImageProcessorLayersArrangementDidChange, images.get(), relist);
    m_observers.emplace_back(QXRavxProcessor::kQXImageProcessorEditedLayerDidChange, images.get(),
                             [this](const QXNotification&) { validateEditedLayer(); });
    m_initialLayerObserver = QXNotificationObserver(QXRavxProcessor::kQXImageProcessorIninitialLayerUpdated, images.get(),
                                                    [this](const QXNotification&) {
                                                        validateEditedLayer();
                                                        validateLayerList();
                                                    });
}

// ---------------------------------------------------------------- refresh

void QXLayerListViewController::validateLayerList()
{
    const auto images = processor();
    if (m_header)
        m_header->setAddNewLayerButtonEnabled(images && images->canAddNewLayers());
    validateOutlineView();
}

void QXLayerListViewController::validateOutlineView()
{
    // Any change of the list or of its order drops the multi-selection.
    m_selectedLayerIdxs.clear();
    scheduleReloadOutlineView();
}

// The block may run later, from inside an animation, so whileAlive() guards it against the list
// being deleted meanwhile. If there is no living listener, or it returns false, the reload happens
// at once.
void QXLayerListViewController::scheduleReloadOutlineView()
{
    const QPointer<QXLayerListViewController> self(this);
    auto block = whileAlive(self, [](auto* self) { self->m_outlineView->reloadData(); });
    QXAnimationListenerProtocol* listener = m_listenerObject ? m_animationListener : nullptr;
    if (!listener || !listener->performAnimationWithBlock(block, this))
        block();
    // sizeHint() depends on the number of layers, so the layout has to ask for it again.
    updateGeometry();
}

// Keeps one name observer, on the layer being edited. An unchanged layer returns early, which
// makes repeated calls cheap; otherwise the old observer is released before the new layer is
// stored. A rename goes through validateOutlineView() and so also drops the multi-selection.
void QXLayerListViewController::validateEditedLayer()
{
    const auto images = processor();
    const auto edited = images ? images->editedLayer() : nullptr;
    if (edited == m_editedLayer)
        return;
    m_editedLayerObserver = {};
    m_editedLayer = edited;
    if (edited)
        m_editedLayerObserver = QXNotificationObserver(QXIPLayer::kQXLayerDidChangeNameNotification, edited.get(),
                                                       [this](const QXNotification&) { validateOutlineView(); });
}

// ---------------------------------------------------------------- outline

QWidget* QXLayerListViewController::viewForRow(QXSOutlineView*, int row, QWidget* reusable)
{
    // The cast gives null both for no reusable widget and for one of another type; either way a
    // new row is made, without a parent, and handed to the outline as the result.
    auto* layerRow = dynamic_cast<QXLayerViewController*>(reusable);
    if (!layerRow)
        layerRow = new QXLayerViewController;
    reconfigureRow(layerRow, row);
    return layerRow;
}

// Brings a row fully up to date, because a reused one may still show another layer. A slot with no
// layer behind it is emptied: with three layers, slot 16 maps to index 3, which is past the end,
// while slots 17 to 19 show layers 2, 1 and 0.
void QXLayerListViewController::reconfigureRow(QXLayerViewController* row, int slot)
{
    const auto images = processor();
    const qint64 index = layerIndexForSlot(slot);
    const auto layers = images ? images->layers() : QList<std::shared_ptr<QXIPLayer>> {};
    if (index < layers.size()) {
        row->setMainModel(document());
        row->setDelegate(this);
        row->setLayer(layers[index]);
        row->setSelected(m_selectedLayerIdxs.contains(index));
    } else {
        row->setLayer(nullptr);
        row->setDelegate(nullptr);
        row->setMainModel(nullptr);
        row->setSelected(false);
    }
}

int QXLayerListViewController::heightOfRow(QXSOutlineView*, int row)
{
    // Rows overlap by the spacing, except the last one.
    return QXLayerViewController::kRowHeight + (row == kLastSlot ? 0 : m_itemsSpacing);
}

// Layers fill the slots from the bottom, so it is the upper slots that are hidden: with three
// layers, 0 to 16.
bool QXLayerListViewController::isRowHidden(QXSOutlineView*, int row)
{
    const auto images = processor();
    return !images || layerIndexForSlot(row) >= images->layers().size();
}

QXLayerViewController* QXLayerListViewController::rowAtSlot(int slot) const
{
    return dynamic_cast<QXLayerViewController*>(m_outlineView->viewAtRow(slot));
}

// Layers from index 20 up have no slot; without the upper check slotForLayerIndex() would return a
// negative row for them.
QXLayerViewController* QXLayerListViewController::rowForLayer(const std::shared_ptr<QXIPLayer>& layer) const
{
    const auto images = processor();
    const qint64 index = images ? images->indexOfLayer(layer) : -1;
    return index < 0 || index >= kSlots ? nullptr : rowAtSlot(slotForLayerIndex(index));
}

// The bottom layer, index 0 in slot 19, stays where it is. dropRangeForRow() keeps other rows from
// landing on it, and both limits have to agree.
bool QXLayerListViewController::canDragRow(QXSOutlineView*, int row)
{
    const auto images = processor();
    return images && !isRowHidden(m_outlineView, row) && layerIndexForSlot(row) != 0;
}

std::pair<int, int> QXLayerListViewController::dropRangeForRow(QXSOutlineView*, int)
{
    // Slot 19 (the bottom layer) is the first that cannot take a dragged row.
    const auto images = processor();
    // Five layers fill slots 15 to 19 and give the range 15 to 18. A single layer gives 19 to 18,
    // an empty range.
    const int count = images ? int(std::min<qsizetype>(images->layers().size(), kSlots)) : 0;
    return { kSlots - count, kLastSlot - 1 };
}

// Converts both slots to layer indexes, for example a drag from slot 15 to 17 moves layer 4 to
// index 2. The rows are not touched here; the processor's arrangement notification reloads them.
void QXLayerListViewController::didMoveRow(QXSOutlineView*, int from, int to)
{
    const auto images = processor();
    if (!images || from == to)
        return;
    const auto layers = images->layers();
    const qint64 source = layerIndexForSlot(from), target = layerIndexForSlot(to);
    if (source < 0 || source >= layers.size() || target < 0 || target >= layers.size())
        return;
    images->moveLayer(layers[source], quint64(target));
}

// A missing event counts as a click without modifiers.
void QXLayerListViewController::didClickRow(QXSOutlineView*, int row, QMouseEvent* event)
{
    clickSlot(row, event ? event->modifiers() : Qt::NoModifier);
}

void QXLayerListViewController::resizeEvent(QResizeEvent* event)
{
    QXViewController::resizeEvent(event);
    layoutParts();
}

// The shadow is a strip 6 pixels high over the top of the outline. The outline's height stops at 0
// when the panel is lower than its header.
void QXLayerListViewController::layoutParts()
{
    m_headerContainer->setGeometry(0, 0, width(), kHeaderHeight);
    m_outlineView->setGeometry(0, kHeaderHeight, width(), qMax(0, height() - kHeaderHeight));
    m_shadowImageView->setGeometry(0, kHeaderHeight, width(), 6);
}

// ---------------------------------------------------------------- selection

bool QXLayerListViewController::sendMarkAllowed(qint64 mark) const
{
    const auto model = document();
    if (!model)
        return false;
    // The mark's rules may change the mode first; the action runs only when the mark is allowed.
    if (const auto reaction = model->reaction())
        reaction->reactionMark(mark);
    const auto validator = model->validator();
    return !validator || validator->enabledMark(mark);
}

// Sorting and removing duplicates is what lets other methods treat first() and last() as the
// lowest and highest selected layer. Indexes are not checked against the layer count here.
void QXLayerListViewController::setSelectedLayerIdxs(QList<qint64> indexes)
{
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    m_selectedLayerIdxs = indexes;
    scheduleReloadOutlineView();
}

void QXLayerListViewController::clickSlot(int slot, Qt::KeyboardModifiers modifiers)
{
    if (!sendMarkAllowed(kLayersChangeSelectMark))
        return;
    const auto images = processor();
    if (!images)
        return;
    const auto layers = images->layers();
    const qint64 clicked = layerIndexForSlot(slot);
    if (clicked < 0 || clicked >= layers.size())
        return;
    // Remembered for Shift-clicks and Ctrl-clicks too, because arrowKeyPressed() compares it with
    // the active layer to find the moving end.
    m_lastClickedLayerIdx = clicked;
    const qint64 active = activeIndex();
    // Shift selects everything between the active and the clicked layer. With layer 2 active, a
    // click on 5 selects 2 to 5 and makes 5 active; a click on 0 selects 0 to 2 and leaves 2
    // active.
    if (modifiers & Qt::ShiftModifier) {
        if (active < clicked) {
            images->setActiveLayer(layers[clicked]);
            setSelectedLayerIdxs(range(active, clicked));
        } else {
            setSelectedLayerIdxs(range(clicked, active));
        }
        return;
    }
    if (modifiers & Qt::ControlModifier) {
        QList<qint64> selection = m_selectedLayerIdxs;
        if (selection.contains(clicked))
            selection.removeAll(clicked);
        else
            selection << clicked;
        // The active layer is added every time, so Ctrl-clicking it cannot take it out of the
        // selection. The duplicate this can cause is removed by setSelectedLayerIdxs().
        selection << active;
        setSelectedLayerIdxs(selection);
        return;
    }
    images->setActiveLayer(layers[clicked]);
    const auto model = document();
    const auto state = model ? model->appState() : nullptr;
    // In these modes editing follows the click; in others only the active layer changes.
    if (state && state->isCurrentMode(kMaskModes))
        images->setEditedLayer(layers[clicked]);
    if (!m_selectedLayerIdxs.isEmpty()) {
        m_selectedLayerIdxs.clear();
        scheduleReloadOutlineView();
    }
}

// Grows or shrinks the selection by one layer; any code other than kUpArrowKeyCode counts as down.
// From active layer 2, up gives {2, 3} with 3 active, up again {2, 3, 4} with 4 active, and down
// then returns to {2, 3} with 3 active.
void QXLayerListViewController::arrowKeyPressed(quint16 keyCode)
{
    const auto images = processor();
    if (!images)
        return;
    const auto layers = images->layers();
    const qint64 n = layers.size();
    const qint64 active = activeIndex();
    if (active < 0)
        return;
    QList<qint64> selection = m_selectedLayerIdxs;
    if (keyCode == kUpArrowKeyCode) {
        if (selection.size() < 2) {
            if (active + 1 >= n)
                return;
            m_lastClickedLayerIdx = active + 1;
            images->setActiveLayer(layers[active + 1]);
            setSelectedLayerIdxs({ active, active + 1 });
        } else if (active == m_lastClickedLayerIdx) {
            // The active layer is the moving upper end, so the selection grows upwards and the
            // active layer goes with it. At the top layer it stays as it is.
            const qint64 next = selection.last() + 1;
            if (next < n) {
                m_lastClickedLayerIdx = next;
                selection << next;
                images->setActiveLayer(layers[next]);
            }
            setSelectedLayerIdxs(selection);
        } else {
            // The lower end is the moving one here, so up shrinks the selection from below: {1, 2}
            // with 2 active becomes {2}.
            selection.removeFirst();
            setSelectedLayerIdxs(selection);
        }
        return;
    }
    if (selection.size() < 2) {
        if (active - 1 < 0)
            return;
        // Going down from a single layer leaves the active layer alone and marks the lower one as
        // last clicked. That difference is what sends the next key press to the branches that move
        // the lower end.
        m_lastClickedLayerIdx = active - 1;
        setSelectedLayerIdxs({ active - 1, active });
    } else if (active == m_lastClickedLayerIdx) {
        // At least two entries are present here, so last() is still valid after the removal.
        selection.removeLast();
        m_lastClickedLayerIdx = selection.last();
        images->setActiveLayer(layers[m_lastClickedLayerIdx]);
        setSelectedLayerIdxs(selection);
    } else {
        if (selection.first() == 0)
            return;
        selection.prepend(selection.first() - 1);
        setSelectedLayerIdxs(selection);
    }
}

// ---------------------------------------------------------------- delete

void QXLayerListViewController::removeSelectedLayers()
{
    const auto images = processor();
    const auto model = document();
    if (!images || !model)
        return;
    if (m_selectedLayerIdxs.isEmpty()) {
        if (const auto active = std::dynamic_pointer_cast<QXIPLayer>(images->activeLayer()))
            removeLayer(active);
        return;
    }
    // A refused delete registers no empty step.
    if (!sendMarkAllowed(kLayerDeleteMark))
        return;
    const auto layers = images->layers();
    // A copy is needed because the processor's list notification clears m_selectedLayerIdxs while
    // the layers are being removed.
    QList<qint64> selection = m_selectedLayerIdxs;
    // With every layer selected the lowest stays: the document keeps a layer.
    if (selection.size() >= layers.size())
        selection.removeFirst();
    const auto history = model->historyManager();
    // One step for the whole selection.
    if (history) {
        history->registerHistoryWithActionName(kLayersDeletedStep);
        // Each removal would otherwise register a step of its own. Registration has to be switched
        // on again below, so nothing may return in between.
        history->setDisableHistoryRegistration(true);
    }
    // Goes from the top layer down. The indexes refer to the list taken before the first removal,
    // so they keep their meaning as layers disappear.
    for (auto it = selection.crbegin(); it != selection.crend(); ++it)
        if (*it >= 0 && *it < layers.size())
            removeLayer(layers[*it]);
    if (history)
        history->setDisableHistoryRegistration(false);
}

void QXLayerListViewController::removeLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    const auto images = processor();
    if (!images || !layer)
        return;
    fireEvent(QXEditImageScreenAction::layerRemoved());
    if (!sendMarkAllowed(kLayerDeleteMark))
        return;
    images->removeLayer(layer);
    // If the processor still names the removed layer as the edited one, editing passes to the
    // layer that is active now.
    if (images->editedLayer() && images->editedLayer() == layer)
        if (const auto active = std::dynamic_pointer_cast<QXIPLayer>(images->activeLayer()))
            images->setEditedLayer(active);
}
