/*
 * Builds the top bar and keeps its buttons in step with the document, the application state and
 * the plug-in host. Clicks go out as marks to the model's reaction, as calls on the state or the
 * delegate, or open a menu or popover; the answers return as notifications that run the validate
 * methods. setMainModel starts a new document: it drops the cached menus, and validateUI takes
 * over the state and its observers before refreshing the buttons. When a transit ends,
 * appTransitEnd validates again for the mode reached. Separately, fitSections folds sections from
 * the left part of the bar when it is too narrow.
 */
#include "Classes/Application/MainView/TopBar/QXTopbarViewController.h"

#include "Classes/Application/MainView/HeaderTools/QXHistoryPopoverController.h"
#include "Classes/Application/MainView/StartScreen/QXOpenSelectionController.h"
#include "Classes/Canvas/Preview/Accessories/QXZoomSelectionController.h"
#include "Classes/Commands/QXKeyEventService.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Commands/QXUserInterfaceService.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Export/QXZevShareModel.h"
#include "Classes/PluginMode/QXPluginModeApply.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXApplicationDelegateProtocol.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIValidatorProtocol.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Common/QXASuperPopoverController.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Modes in which a click on the presets or adjust button may change the state. In others the
// button is set back to what the state says. The crop mode, 7, is not among them.
const QList<quint64> QXTopbarViewController::kPanelToggleModes
    = { 1, 2, 9, 10, 1001, 1002, 1003, 1005, 1006, 1007, 1008, 1009 };

namespace {

// Modes that switch off both the history button and the crop button.
const QList<quint64> kNoHistoryModes = { QXModeLoad, QXModeHDRMerge, QXModeOnboarding, QXModeUnknown };
// In these modes only the held "Before" view is available; the modes in kBothCompareModes allow
// the side-by-side view as well.
const QList<quint64> kQuickCompareModes = { 1, 3, 5, 9, 10 };
const QList<quint64> kBothCompareModes = { 2, 6 };
const QList<quint64> kHiddenTogglesModes = { 3, 4, 5, 6, 7, 99, 100, 200 };
const QList<quint64> kNoApplyCancelModes = { 99, 100, 200 };
constexpr quint64 kCropMode = 7;

// The properties key of the colour profile's name.
const QString kProfileNameKey = QStringLiteral("ProfileName");

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

// Labels a transit release with its place in the code, in the form "[file function]:line".
QString holdTag(const char* function, int line)
{
    return QStringLiteral("[%1 %2]:%3").arg(QStringLiteral("QXTopbarViewController.cpp"), QLatin1String(function)).arg(line);
}

// True only in plug-in mode with one of these two hosts. It decides whether the crop button and
// its container are hidden.
bool isPhotoshopHost()
{
    const auto& manager = QXSPluginModeManager::sharedManager();
    return manager.isPluginMode()
        && (manager.pluginOwner() == QXSPluginModeManager::Photoshop || manager.pluginOwner() == QXSPluginModeManager::PhotoshopElements);
}

constexpr int kFileIconSide = 20;

} // namespace

QXTopbarViewController::QXTopbarViewController()
{
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 3, 10, 3);
    layout->setSpacing(4);

    // Moves the given buttons from the bar into one container with its own row. A whole group can
    // then be hidden or folded through a single widget, while each button keeps its own
    // visibility.
    const auto group = [this, layout](std::initializer_list<QWidget*> members) {
        auto* container = new QWidget(this);
        auto* row = new QHBoxLayout(container);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        for (QWidget* member : members) {
            member->setParent(container);
            row->addWidget(member);
        }
        layout->addWidget(container);
        return container;
    };

    m_fileIconView = new QLabel(this);
    m_fileIconView->setFixedSize(kFileIconSide, kFileIconSide);
    m_fileNameField = new QLabel(this);
    // A short name takes only its own width, so the bar folds nothing at common widths.
    m_fileNameField->setMinimumWidth(60);
    // The limits hold the name between 60 and 260 pixels. They are recorded in m_foldOrder further
    // down, so they must be set before that.
    m_fileNameField->setMaximumWidth(260);
    layout->addWidget(m_fileIconView);
    layout->addWidget(m_fileNameField);

    // The identifier is empty here because this button has a handler of its own. Buttons with an
    // identifier can be turned into a mark by markOf.
    m_openButton = makeButton(localized(QStringLiteral("Open")), {}, localized(QStringLiteral("Open an image")));
    m_batchButton = makeButton(localized(QStringLiteral("Batch")), {}, localized(QStringLiteral("Batch Processing")));
    m_openPanelContainer = group({ m_openButton, m_batchButton });
    m_shareButton = makeButton(localized(QStringLiteral("Share")), {}, localized(QStringLiteral("Export or share the image")));
    m_sharePanelContainer = group({ m_shareButton });
    layout->addSpacing(12);

    m_fitButton = makeButton(localized(QStringLiteral("Fit")), QStringLiteral("QXUIIdZoomFit"), localized(QStringLiteral("Fit to Screen")));
    m_originalSizeButton = makeButton(QStringLiteral("1:1"), QStringLiteral("QXUIIdZoomOriginalSize"), localized(QStringLiteral("Actual Size")));
    m_zoomOutButton = makeButton(QStringLiteral("−"), QStringLiteral("QXUIIdZoomOut"), localized(QStringLiteral("Zoom Out")));
    m_zoomPercentButton = makeButton(QStringLiteral("100%"), QStringLiteral("QXUIIdZoomPopup"), localized(QStringLiteral("Zoom")));
    m_zoomPercentButton->setMinimumWidth(52);
    m_zoomInButton = makeButton(QStringLiteral("+"), QStringLiteral("QXUIIdZoomIn"), localized(QStringLiteral("Zoom In")));
    QWidget* zoomGroup
        = group({ m_fitButton, m_originalSizeButton, m_zoomOutButton, m_zoomPercentButton, m_zoomInButton });
    layout->addSpacing(12);

    m_quickCompareButton = makeButton(localized(QStringLiteral("Before")), QStringLiteral("QXUIIdQuickCompare"),
        localized(QStringLiteral("Show the original while held")));
    m_toggleCompareButton = makeButton(localized(QStringLiteral("Compare")), QStringLiteral("QXUIIdToggleCompare"),
        localized(QStringLiteral("Side by side")));
    QWidget* compareGroup = group({ m_quickCompareButton, m_toggleCompareButton });
    layout->addSpacing(12);

    m_undoButton = makeButton(localized(QStringLiteral("Undo")), QStringLiteral("QXUIIdUndo"), localized(QStringLiteral("Undo")));
    m_redoButton = makeButton(localized(QStringLiteral("Redo")), QStringLiteral("QXUIIdRedo"), localized(QStringLiteral("Redo")));
    m_historyButton = makeButton(localized(QStringLiteral("History")), QStringLiteral("QXUIIdHistory"), localized(QStringLiteral("History")));
    QWidget* undoGroup = group({ m_undoButton, m_redoButton, m_historyButton });
    // The stretch takes the spare width, which keeps file, zoom, compare and undo at the left and
    // crop, tools and toggles at the right.
    layout->addStretch(1);

    m_cropButton = makeButton(localized(QStringLiteral("Crop")), QStringLiteral("QXUIIdCrop"), localized(QStringLiteral("Crop and Rotate")));
    m_cropPanelController = group({ m_cropButton });
    m_toolsSlot = new QHBoxLayout;
    m_toolsSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_toolsSlot);
    layout->addSpacing(12);

    m_presetsVisibleButton = makeButton(localized(QStringLiteral("Presets")), {}, localized(QStringLiteral("Show or hide the presets")));
    m_adjustersVisibleButton = makeButton(localized(QStringLiteral("Adjust")), {}, localized(QStringLiteral("Show or hide the adjustments")));
    m_histoButton = makeButton(localized(QStringLiteral("Histo")), {}, localized(QStringLiteral("Show or hide the histogram")));
    m_layerButton = makeButton(localized(QStringLiteral("Layers")), {}, localized(QStringLiteral("Show or hide the layers")));
    group({ m_presetsVisibleButton, m_adjustersVisibleButton, m_histoButton, m_layerButton });

    // Gets no layout here: layoutPluginContainerWithButton makes it when validateUI finds plug-in
    // mode. Until then the container stays hidden.
    m_applyCancelContainer = new QWidget(this);
    m_pluginCancelButton = makeButton(localized(QStringLiteral("Cancel")), {}, {});
    m_pluginApplyButton = makeButton(localized(QStringLiteral("Apply")), {}, {});
    m_pluginCancelButton->setParent(m_applyCancelContainer);
    m_pluginApplyButton->setParent(m_applyCancelContainer);
    layout->addWidget(m_applyCancelContainer);
    m_applyCancelContainer->hide();

    const auto on = [this](QXButton* button, auto action) {
        connect(button, &QAbstractButton::clicked, this, [this, action] { (this->*action)(); });
    };
    // Passes the button itself to the handler. That lets one onZoom serve four buttons, told apart
    // by their identifiers, and gives menus and popovers something to attach to.
    const auto onSender = [this](QXButton* button, void (QXTopbarViewController::*action)(QXAbstractButton*)) {
        connect(button, &QAbstractButton::clicked, this, [this, button, action] { (this->*action)(button); });
    };
    onSender(m_openButton, &QXTopbarViewController::openDocument);
    onSender(m_shareButton, &QXTopbarViewController::exportToImage);
    onSender(m_pluginApplyButton, &QXTopbarViewController::applyPlugin);
    onSender(m_pluginCancelButton, &QXTopbarViewController::cancelPlugin);
    on(m_batchButton, &QXTopbarViewController::showBatchProcessing);
    for (QXButton* zoom : { m_fitButton.data(), m_originalSizeButton.data(), m_zoomInButton.data(), m_zoomOutButton.data() })
        onSender(zoom, &QXTopbarViewController::onZoom);
    onSender(m_zoomPercentButton, &QXTopbarViewController::btnZoomPressed);
    on(m_quickCompareButton, &QXTopbarViewController::toggleQuickCompare);
    on(m_toggleCompareButton, &QXTopbarViewController::toggleCompare);
    on(m_undoButton, &QXTopbarViewController::btnUndoPressed);
    on(m_redoButton, &QXTopbarViewController::btnRedoPressed);
    onSender(m_historyButton, &QXTopbarViewController::btnHistoryPressed);
    // Push-on push-off toggles: a click flips the look first, the rule then decides.
    const auto toggle = [this](QXButton* button, void (QXTopbarViewController::*action)()) {
        connect(button, &QAbstractButton::clicked, this, [this, button, action] {
            button->setPushed(!button->pushed());
            (this->*action)();
        });
    };
    toggle(m_presetsVisibleButton, &QXTopbarViewController::presetsVisibleButtonClick);
    toggle(m_adjustersVisibleButton, &QXTopbarViewController::adjustersVisibleButtonClick);
    toggle(m_histoButton, &QXTopbarViewController::histoButtonPressed);
    toggle(m_layerButton, &QXTopbarViewController::layersButtonPressed);
    on(m_cropButton, &QXTopbarViewController::onCropClick);

    // Records each widget's limits while it is unfolded. fitSections overwrites them with zero to
    // fold and needs these copies to open the widget again.
    const auto foldable = [](std::initializer_list<QWidget*> widgets) {
        QList<FoldedWidget> section;
        for (QWidget* widget : widgets)
            section.append({ widget, widget->minimumSize(), widget->maximumSize() });
        return section;
    };
    // Sections fold in this order: the file title first, undo and history last. Crop, tools, panel
    // toggles and the plug-in buttons are not listed and so are not folded.
    m_foldOrder = { foldable({ m_fileIconView, m_fileNameField }), foldable({ m_openPanelContainer }),
        foldable({ m_sharePanelContainer }), foldable({ zoomGroup }), foldable({ compareGroup }),
        foldable({ undoGroup }) };

    // Comes last because it touches nearly all the widgets made above. There is no model yet, so
    // document-dependent values start empty.
    validateUI();
}

// Folding is encoded as a maximum width of zero, without a separate flag. It is distinct from
// hidden, which the validate methods control. A null section counts as unfolded.
bool QXTopbarViewController::isFolded(const QWidget* section)
{
    return section && section->maximumWidth() == 0;
}

bool QXTopbarViewController::event(QEvent* event)
{
    // The base class handles the event first, so the fit is measured after its reaction to the
    // layout request.
    const bool handled = QXViewController::event(event);
    // A section shown or hidden by the validations changes what fits.
    if (event->type() == QEvent::LayoutRequest)
        fitSections();
    return handled;
}

void QXTopbarViewController::resizeEvent(QResizeEvent* event)
{
    QXViewController::resizeEvent(event);
    fitSections();
}

void QXTopbarViewController::fitSections()
{
    // Changing the limits below can lead back here through resize or layout events, and the flag
    // stops that nesting. The layout is missing only early in construction.
    if (m_fitting || !layout())
        return;
    m_fitting = true;
    // A folded section takes no width in the layout's hint (its spacing stays): count it back.
    const auto unfoldedWidth = [](const FoldedWidget& f) {
        // A file name with a hint of 300 counts as 260 and one of 40 as 60, which is the width the
        // layout can really give it.
        return std::clamp(f.widget->sizeHint().width(), f.minimum.width(), f.maximum.width());
    };
    // Starts from the hint of the present layout and adds back what is folded, so the result does
    // not depend on the current folding. The same width therefore leads to the same folds, and the
    // bar does not flicker between two states.
    int needed = layout()->sizeHint().width();
    for (const auto& section : m_foldOrder)
        for (const FoldedWidget& f : section)
            if (f.widget && !f.widget->isHidden() && isFolded(f.widget))
                needed += unfoldedWidth(f);
    for (const auto& section : m_foldOrder) {
        int width = 0;
        for (const FoldedWidget& f : section)
            if (f.widget && !f.widget->isHidden())
                width += unfoldedWidth(f);
        // With 900 needed, a bar of 750 and a first section of 200, the section folds and 700
        // remain, so the next ones stay open. A section whose widgets are all hidden has width 0
        // and is not folded, as that would free nothing.
        const bool fold = needed > this->width() && width > 0;
        if (fold)
            needed -= width;
        for (const FoldedWidget& f : section) {
            // Widgets already in the wanted state are left untouched. Setting their limits again
            // would be needless work and could ask for another layout pass.
            if (!f.widget || isFolded(f.widget) == fold)
                continue;
            f.widget->setMinimumWidth(fold ? 0 : f.minimum.width());
            f.widget->setMaximumWidth(fold ? 0 : f.maximum.width());
        }
    }
    m_fitting = false;
}

QXTopbarViewController::~QXTopbarViewController()
{
    // Observers are dropped before the widgets go, so a notification cannot reach a validate
    // method in a half-destroyed bar.
    m_historyObserver.reset();
    m_appStateObservers.clear();
}

// Buttons are created as children of the bar; group or the plug-in layout moves them to their
// container later. The fixed size policy keeps them at their hint, so spare width goes to the
// stretch.
QXButton* QXTopbarViewController::makeButton(const QString& title, const QString& identifier, const QString& toolTip)
{
    auto* button = new QXButton(this);
    button->setText(title);
    button->setIdentifier(identifier);
    button->setToolTip(toolTip);
    button->setFocusPolicy(Qt::NoFocus); // keys stay the window's
    button->setMinimumHeight(26);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

void QXTopbarViewController::paintEvent(QPaintEvent* event)
{
    const QColor background = KRCommon::uiPropertiesColorForKey(kBackgroundColorKey);
    // Filled before the base class paints, so that its drawing lies on top. The temporary painter
    // ends with the statement, since two painters must not be active on one widget. An invalid
    // colour leaves the background to the style.
    if (background.isValid())
        QPainter(this).fillRect(rect(), background);
    QXViewController::paintEvent(event);
}

// ---------------------------------------------------------------- document and app state

void QXTopbarViewController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    m_model = mainModel;
    // Lets the first load notification of the new model run documentDidLoad again.
    m_documentLoadSeen = false;
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : nullptr);
    // Made once, for the first model that arrives, and kept afterwards.
    if (mainModel && !m_shareModel) {
        m_shareModel = std::make_shared<QXZevShareModel>(mainModel);
        m_shareModel->createShareMenuIfNeeded();
    }
    // Made again for this document on the next press.
    m_openSelectionController.reset();
    m_zoomSelectionController.reset();
    // Comes after m_model is set, because it takes the new application state and image path from
    // there. The history observer is then moved to the new document's manager.
    validateUI();
    historyManagerDidChange();
}

// Each record names its sender: the document object for loading, zoom and history manager changes,
// the application state for keys, panels and the touch bar. Another document's notifications thus
// do not reach this bar. Without a model there is nothing to observe.
QList<QXNotificationObserverRecord> QXTopbarViewController::notificationObserversForMainModel()
{
    const auto document = model();
    if (!document)
        return {};
    const void* documentObject = document->documentObject();
    const void* state = document->appState().get();
    const auto record = [this](const QString& name, const void* sender, std::function<void(const QXNotification&)> callback) {
        return QXNotificationObserverRecord::instanceWithTarget(this, std::move(callback), name, sender);
    };
    return {
        record(QXDocumentNotification::QXMainModelDidChangeHistoryManagerNotification, documentObject,
            [this](const QXNotification&) { historyManagerDidChange(); }),
        record(QXKeyEventService::kQXKeyTABDidClickNotification, state,
            [this](const QXNotification&) { toolPanelsNeedVisibilityChangeNotification(); }),
        record(QXAppStateService::kQXTopbarAdjustersVisibleChangeStateNotification, state,
            [this](const QXNotification& n) { validateHistoLayersButtonsVisibility(n.userInfo.value(kStatusKey).toBool()); }),
        record(kQXTouchBarShowPresetsNotification, state, [this](const QXNotification& n) { touchBarPresetsVisiblePushed(n); }),
        record(kQXTouchBarShowAdjustersNotification, state, [this](const QXNotification& n) { touchBarAdjustsVisiblePushed(n); }),
        record(QXDocumentNotification::loadCompleted(), documentObject, [this](const QXNotification&) {
            // exchange returns the old value, so only the first completed load after setMainModel
            // runs documentDidLoad. Later loads are ignored, which also keeps an automatic plug-in
            // apply from running twice.
            if (!std::exchange(m_documentLoadSeen, true))
                documentDidLoad();
        }),
        record(QXZoomChangeNotification, documentObject, [this](const QXNotification&) { validateZoom(); }),
    };
}

// Replaces the observed state. An unchanged state returns at once, so the frequent calls from
// validateUI neither register observers twice nor lose them.
void QXTopbarViewController::setAppState(const std::shared_ptr<QXAppStateService>& appState)
{
    if (appState == m_appState.lock())
        return;
    // Cleared before the new state is stored, so no observer of the old state can trigger a
    // validation against the new one.
    m_appStateObservers.clear();
    m_appState = appState;
    validateZoom();
    if (!appState)
        return;
    // The callbacks hold a guarded pointer and check it before the call, so a notification
    // arriving after the bar has gone is ignored.
    QPointer<QXTopbarViewController> self(this);
    const auto observe = [&](const QString& name, void (QXTopbarViewController::*handler)()) {
        m_appStateObservers.emplace_back(name, appState.get(), [self, handler](const QXNotification&) {
            if (self)
                (self.data()->*handler)();
        });
    };
    observe(QXAppStateService::kQXTopbarPresetsVisibleChangeStateNotification, &QXTopbarViewController::validatePresetsButton);
    observe(QXAppStateService::kQXTopbarAdjustersVisibleChangeStateNotification, &QXTopbarViewController::validateAdjustersButton);
    observe(QXAppStateService::kQXTransitEndNotification, &QXTopbarViewController::appTransitEnd);
    observe(QXAppStateService::kQXTopbarCompareNotification, &QXTopbarViewController::validateCompareButtons);
    observe(QXAppStateService::kQXTopbarQuickCompareNotification, &QXTopbarViewController::validateCompareButtons);
    observe(QXAppStateService::kQXToolbarUpdateNotification, &QXTopbarViewController::validateLayerAndHistogramButtons);
}

void QXTopbarViewController::documentDidLoad()
{
    // The start-screen document takes its file late: the title follows it here.
    if (const auto document = model())
        setImagePath(document->originalImagePath());
    // The host asked for the result without the photographer.
    const auto& manager = QXSPluginModeManager::sharedManager();
    // There is no button behind this call, hence the null sender.
    if (manager.isPluginMode() && manager.isProcessAutomatically())
        applyPlugin(nullptr);
    historyManagerDidChange();
}

void QXTopbarViewController::historyManagerDidChange()
{
    // The old observer is released first, even when the new document has no history manager. The
    // buttons are validated in either case, so that they are disabled when there is none.
    m_historyObserver.reset();
    const auto document = model();
    const auto history = document ? document->historyManager() : nullptr;
    if (history) {
        QPointer<QXTopbarViewController> self(this);
        m_historyObserver = QXNotificationObserver(kQXHistoryCurrentLevelDidChangeNotification, history.get(),
            whileAlive(self, [](auto* self, const QXNotification&) { self->validateHistoryButtons(); }));
    }
    validateHistoryButtons();
}

void QXTopbarViewController::setImagePath(const QString& path)
{
    // Skips the work for an unchanged path, unless the label is still empty and has to be filled.
    if (path == m_imagePath && !m_fileNameField->text().isEmpty())
        return;
    m_imagePath = path;
    validateFileTitle();
}

// ---------------------------------------------------------------- actions

void QXTopbarViewController::openDocument(QXAbstractButton* sender)
{
    // The menu is made on the first press and kept until setMainModel drops it, since it is tied
    // to the model it was built for. The close callback set here replaces the empty one from the
    // factory.
    if (!m_openSelectionController) {
        m_openSelectionController = QXOpenSelectionController::selectionControllerWithMainModel(model());
        QPointer<QXTopbarViewController> self(this);
        m_openSelectionController->setCloseCallback(whileAlive(self, [](auto* self) {
            if (self->m_openButton)
                self->m_openButton->setPushed(false);
        }));
    }
    // The button looks pressed as long as the menu is open; the close callback releases it.
    if (sender)
        sender->setPushed(true);
    m_openSelectionController->show(sender);
}

void QXTopbarViewController::exportToImage(QXAbstractButton* sender)
{
    if (!m_shareModel)
        return;
    if (sender)
        sender->setPushed(true);
    // The popup may outlast the button, so the callback holds a guarded pointer instead of the
    // bare one.
    QPointer<QXAbstractButton> button(sender);
    m_shareModel->showSharePopupFromView(
        sender, whileAlive(button, [](auto* button) { button->setPushed(false); }));
}

void QXTopbarViewController::showBatchProcessing()
{
    if (QXApplicationDelegateProtocol* delegate = QXApplicationDelegateProtocol::shared())
        delegate->showBatchProcessing();
}

// Translates a button's identifier into the mark that reactions and validators understand. A null
// button gives QXUIIdNotFound.
qint64 QXTopbarViewController::markOf(const QXAbstractButton* button) const
{
    return button ? QXUserInterfaceService::sharedInstance().markForIdentifier(button->identifier()) : qint64(QXUIIdNotFound);
}

// A missing model or validator counts as disabled. Hiding works the other way round in validateUI,
// where a missing validator leaves the button visible.
bool QXTopbarViewController::validatorEnabled(qint64 mark) const
{
    const auto document = model();
    const auto validator = document ? document->validator() : nullptr;
    return validator && validator->enabledMark(mark);
}

// Serves fit, actual size, zoom in and zoom out alike; the sender's identifier selects the mark.
// The new scale comes back through the zoom notification and validateZoom.
void QXTopbarViewController::onZoom(QXAbstractButton* sender)
{
    const auto document = model();
    if (const auto reaction = document ? document->reaction() : nullptr)
        reaction->reactionMark(markOf(sender));
}

void QXTopbarViewController::btnZoomPressed(QXAbstractButton* sender)
{
    // Like the open menu, created on demand and dropped with the model. Its close callback
    // releases the percent button.
    if (!m_zoomSelectionController) {
        m_zoomSelectionController = QXZoomSelectionController::selectionControllerWithMainModel(model());
        QPointer<QXTopbarViewController> self(this);
        m_zoomSelectionController->setCloseCallback(whileAlive(self, [](auto* self) {
            if (self->m_zoomPercentButton)
                self->m_zoomPercentButton->setPushed(false);
        }));
    }
    if (sender)
        sender->setPushed(true);
    m_zoomSelectionController->showFrom(sender);
}

// Sends the mark only; the button's look follows when the state's quick-compare notification runs
// validateCompareButtons.
void QXTopbarViewController::toggleQuickCompare()
{
    if (const auto document = model(); const auto reaction = document ? document->reaction() : nullptr)
        reaction->reactionMark(QXUIIdQuickCompare);
}

void QXTopbarViewController::toggleCompare()
{
    if (const auto document = model(); const auto reaction = document ? document->reaction() : nullptr)
        reaction->reactionMark(QXUIIdToggleCompare);
}

// Flips the button first and then sends the same mark as a click. validateCompareButtons later
// sets the look to what the state really holds.
void QXTopbarViewController::menuItemCompareDidPress()
{
    m_toggleCompareButton->setPushed(!m_toggleCompareButton->pushed());
    toggleCompare();
}

void QXTopbarViewController::btnUndoPressed()
{
    if (const auto document = model(); const auto reaction = document ? document->reaction() : nullptr)
        reaction->reactionMark(QXUIIdUndo);
}

void QXTopbarViewController::btnRedoPressed()
{
    if (const auto document = model(); const auto reaction = document ? document->reaction() : nullptr)
        reaction->reactionMark(QXUIIdRedo);
}

void QXTopbarViewController::btnHistoryPressed(QXAbstractButton* sender)
{
    const auto document = model();
    if (!document || !sender)
        return;
    // A press with the popover open closes it instead of opening another. The pointer is cleared
    // by the close callback, so the next press opens a new one.
    if (m_popoverController) {
        m_popoverController->closePopover();
        return;
    }
    const void* object = document->documentObject();
    auto* popover = new QXASuperPopoverController(new QXHistoryPopoverController(document), window());
    KRCommon::setupPopoverController(popover, QXSuperMenuSettingsApplicationStyle::popoverWithHistoryStyleSettings());
    popover->setPopoverOffsetsFromPositionView({ 4, 4, 8, 4 });
    popover->setBlockMouseMoveEventsForOtherWindows(false);
    popover->setDisableParentWindowCursorRects(true);
    popover->setArrowCursorEnabled(true);
    QPointer<QXTopbarViewController> self(this);
    QPointer<QXAbstractButton> button(sender);
    // The document object is captured as a bare address and serves only as the sender of the close
    // notification. Button and bar are guarded, since either may be gone by the time the popover
    // closes.
    popover->setCloseCallback([self, button, object] {
        if (button)
            button->setPushed(false);
        if (self)
            self->m_popoverController = nullptr;
        QXNotificationCenter::defaultCenter().post(kQXTopbarHistoryCloseNotification, object);
    });
    // Stored before the open notification is posted, so that observers and a further press already
    // find the popover registered.
    m_popoverController = popover;
    QXNotificationCenter::defaultCenter().post(kQXTopbarHistoryOpenNotification, object);
    popover->presentPopoverFromRect(QRectF(sender->rect()), sender, 8, true);
}

void QXTopbarViewController::presetsVisibleButtonClick()
{
    // Expects the button to show the wanted value already, as the click handler, TAB and the touch
    // bar arrange. In an allowed mode that value goes to the state; otherwise the button returns
    // to the state's value. In crop mode, 7, a click thus springs back.
    const auto state = m_appState.lock();
    if (!state)
        return;
    if (state->isCurrentMode(kPanelToggleModes))
        state->setPresetsVisible(m_presetsVisibleButton->pushed(), true);
    else
        m_presetsVisibleButton->setPushed(state->isPresetsVisible());
}

void QXTopbarViewController::adjustersVisibleButtonClick()
{
    changeAdjustersVisibilityAndSendGAEvent(true);
}

// Follows the same rule as presetsVisibleButtonClick, for the adjusters. The argument is not read,
// so a user's click and a validation have the same effect.
void QXTopbarViewController::changeAdjustersVisibilityAndSendGAEvent(bool)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    if (state->isCurrentMode(kPanelToggleModes))
        state->setAdjustersVisible(m_adjustersVisibleButton->pushed(), true);
    else
        m_adjustersVisibleButton->setPushed(state->isAdjustersVisible());
}

// Applies both panel rules to the looks set beforehand, then shows the histogram and layer buttons
// only if the adjusters ended up visible. The state is asked last because a rule may have refused
// the change.
void QXTopbarViewController::simulateClickToolPanelsVisibilityStateAndSendGAEvent(bool fromUser)
{
    changeAdjustersVisibilityAndSendGAEvent(fromUser);
    presetsVisibleButtonClick();
    if (const auto state = m_appState.lock())
        validateHistoLayersButtonsVisibility(state->isAdjustersVisible());
}

bool QXTopbarViewController::isOpenedToolPanels() const
{
    return m_presetsVisibleButton->pushed() || m_adjustersVisibleButton->pushed();
}

void QXTopbarViewController::saveToolPanelsVisibilityState()
{
    m_toolPanelsVisibilityState = { m_presetsVisibleButton->pushed(), m_adjustersVisibleButton->pushed() };
}

// Runs on TAB. With presets open and adjusters closed, the first TAB saves that pair and closes
// both; the second finds nothing open and opens presets only. The looks are set first because the
// rules that follow read them from the buttons.
void QXTopbarViewController::toolPanelsNeedVisibilityChangeNotification()
{
    if (isOpenedToolPanels()) {
        saveToolPanelsVisibilityState();
        m_presetsVisibleButton->setPushed(false);
        m_adjustersVisibleButton->setPushed(false);
    } else {
        m_presetsVisibleButton->setPushed(m_toolPanelsVisibilityState.first);
        m_adjustersVisibleButton->setPushed(m_toolPanelsVisibilityState.second);
    }
    simulateClickToolPanelsVisibilityStateAndSendGAEvent(true);
}

void QXTopbarViewController::touchBarPresetsVisiblePushed(const QXNotification& notification)
{
    // The notification carries the wanted value, not a toggle, so it is set outright before the
    // common rule decides whether the mode allows it.
    m_presetsVisibleButton->setPushed(notification.userInfo.value(kFlagKey).toBool());
    presetsVisibleButtonClick();
}

void QXTopbarViewController::touchBarAdjustsVisiblePushed(const QXNotification& notification)
{
    m_adjustersVisibleButton->setPushed(notification.userInfo.value(kFlagKey).toBool());
    changeAdjustersVisibilityAndSendGAEvent(true);
}

void QXTopbarViewController::histoButtonPressed()
{
    // The click has already flipped the button, so its look is the wanted value. Unlike the panel
    // buttons, no mode check is made here.
    if (const auto state = m_appState.lock())
        state->setHistogramVisible(m_histoButton->pushed());
}

void QXTopbarViewController::layersButtonPressed()
{
    if (const auto state = m_appState.lock())
        state->setLayersVisible(m_layerButton->pushed());
}

void QXTopbarViewController::onCropClick()
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    // In crop mode a click leaves it by the cancel path, so the button works as a toggle. In
    // another mode it starts the transit to crop.
    if (state->currentMode() == kCropMode) {
        state->onSubbarApplyOrCancel(false);
    } else {
        state->transitStart(kCropMode);
        // The hold taken by starting the transit is released at once, since nothing here has to be
        // waited for.
        state->transitRelease(holdTag(__func__, __LINE__));
    }
    // Run after both branches, because the click itself does not set the look; it is read from the
    // mode the state is heading for.
    validateCropButton();
}

// ---------------------------------------------------------------- validation

void QXTopbarViewController::validateUI()
{
    const auto document = model();
    // Has to come first: the validations below lock m_appState and would otherwise show the
    // previous document's state.
    setAppState(document ? document->appState() : nullptr);
    setImagePath(document ? document->originalImagePath() : QString());
    validateFileTitle();
    if (QXSPluginModeManager::sharedManager().isPluginMode()) {
        layoutPluginContainerWithButton(m_pluginApplyButton);
        m_applyCancelContainer->show();
    } else {
        m_applyCancelContainer->hide();
    }
    validateOpenShareContainerButtons();
    validateLayerAndHistogramButtons();
    validateCropButton();
    // The looks are copied from the state before the simulated click below. That click therefore
    // hands back the values the state already has and changes no panel.
    if (const auto state = m_appState.lock()) {
        m_presetsVisibleButton->setPushed(state->isPresetsVisible());
        m_adjustersVisibleButton->setPushed(state->isAdjustersVisible());
    }
    // A TAB with both panels closed right after this opens both.
    m_toolPanelsVisibilityState = { !m_presetsVisibleButton->pushed(), !m_adjustersVisibleButton->pushed() };
    simulateClickToolPanelsVisibilityStateAndSendGAEvent(false);
    // Hidden only if a validator exists and hides the mark. Whether the button is enabled is
    // decided separately in validateHistoryButtons.
    const auto validator = document ? document->validator() : nullptr;
    m_historyButton->setHidden(validator && validator->hiddenMark(markOf(m_historyButton)));
}

void QXTopbarViewController::validateFileTitle()
{
    // Without a path both icon and name are emptied, which is the case for a document that has not
    // received its file yet.
    if (m_imagePath.isEmpty()) {
        m_fileIconView->clear();
        m_fileNameField->clear();
        return;
    }
    const QFileInfo file(m_imagePath);
    // At its own size: the view may be folded to no width just now.
    m_fileIconView->setPixmap(QFileIconProvider().icon(file).pixmap(QSize(kFileIconSide, kFileIconSide)));
    m_fileNameField->setText(file.fileName());
    m_fileNameField->setToolTip(m_imagePath);
}

QString QXTopbarViewController::zoomTitleForScale(double scale)
{
    // 0.667 gives "67%". The lower bound of zero is applied before the cast, because converting a
    // negative float to an unsigned integer is undefined; a scale of -0.5 shows as "0%".
    const float percent = std::round(float(scale) * 100.0f);
    return QStringLiteral("%1%").arg(qulonglong(std::max(0.0f, percent)));
}

void QXTopbarViewController::validateZoom()
{
    const auto state = m_appState.lock();
    m_zoomOutButton->setEnabled(validatorEnabled(QXUIIdZoomOut));
    m_zoomInButton->setEnabled(validatorEnabled(QXUIIdZoomIn));
    m_zoomPercentButton->setEnabled(validatorEnabled(QXUIIdZoomPopup));
    // Without a state the label shows "100%", while the buttons depend on the validator alone.
    m_zoomPercentButton->setText(zoomTitleForScale(state ? state->imageScale : 1.0));
    // Only one of the two buttons shows at a time: "1:1" while the image is fitted, "Fit"
    // otherwise. This changes the group's width, and the layout request that follows runs
    // fitSections again.
    const bool fit = state && state->fitToScreen;
    m_fitButton->setHidden(fit);
    m_originalSizeButton->setHidden(!fit);
}

void QXTopbarViewController::validateHistoryButtons()
{
    const auto state = m_appState.lock();
    const auto document = model();
    const auto history = document ? document->historyManager() : nullptr;
    m_undoButton->setEnabled(validatorEnabled(markOf(m_undoButton)));
    m_redoButton->setEnabled(validatorEnabled(markOf(m_redoButton)));
    // A single level means there is nothing to go back to, so the list needs at least two. Undo
    // and redo rely on the validator instead.
    m_historyButton->setEnabled(state && !state->isCurrentMode(kNoHistoryModes) && history && history->levelsOfHistory() > 1);
}

// Sets the pressed look only; whether the buttons can be used depends on the mode and is decided
// in validateCompareStateWithSegmentMode. Without a state both are released.
void QXTopbarViewController::validateCompareButtons()
{
    const auto state = m_appState.lock();
    m_toggleCompareButton->setPushed(state && state->compareEnabled());
    m_quickCompareButton->setPushed(state && state->quickCompareEnabled());
}

void QXTopbarViewController::validateCompareStateWithSegmentMode(quint64 mode)
{
    // Mode 1 enables only the held comparison, mode 2 enables both and mode 4 neither.
    m_quickCompareButton->setEnabled(kQuickCompareModes.contains(mode) || kBothCompareModes.contains(mode));
    m_toggleCompareButton->setEnabled(kBothCompareModes.contains(mode));
    validateCompareButtons();
}

void QXTopbarViewController::validateVisableViewStateWithSegmentMode(quint64 mode)
{
    // The buttons are hidden here, while kPanelToggleModes decides what a click does. A mode in
    // neither list shows the buttons but sets their look back after a click.
    const bool hidden = kHiddenTogglesModes.contains(mode);
    m_presetsVisibleButton->setHidden(hidden);
    m_adjustersVisibleButton->setHidden(hidden);
}

// Works from the state's current mode; the argument is not read. Without a state the button is
// disabled. validateCropButton then sets the pressed look and hides the button for a Photoshop
// host.
void QXTopbarViewController::validationCropButtonWithSegmentMode(quint64)
{
    const auto state = m_appState.lock();
    m_cropButton->setEnabled(state && !state->isCurrentMode(kNoHistoryModes));
    validateCropButton();
}

void QXTopbarViewController::validationPluginApplayCancellSegmentMode(quint64 mode)
{
    // A host's apply and cancel are refused in the three listed modes. The buttons stay visible
    // and are only disabled.
    const bool enabled = !kNoApplyCancelModes.contains(mode);
    m_pluginApplyButton->setEnabled(enabled);
    m_pluginCancelButton->setEnabled(enabled);
}

void QXTopbarViewController::validateOpenWindowStateWithSegmentMode(quint64 mode)
{
    // Opening and batch processing are refused during onboarding and HDR merge. Sharing follows
    // the interface service's own rule for the mode instead.
    const bool open = mode != QXModeOnboarding && mode != QXModeHDRMerge;
    m_openButton->setEnabled(open);
    m_batchButton->setEnabled(open);
    m_shareButton->setEnabled(QXUserInterfaceService::sharedInstance().enabled(QXUIIdShare, mode));
}

void QXTopbarViewController::validateCropButton()
{
    const auto state = m_appState.lock();
    // Uses the mode the state is heading for, not the current one, so the button is pressed as
    // soon as the transit to crop starts.
    m_cropButton->setPushed(state && state->toMode() == kCropMode);
    m_cropButton->setHidden(isPhotoshopHost());
}

void QXTopbarViewController::validateOpenShareContainerButtons()
{
    const bool plugin = QXSPluginModeManager::sharedManager().isPluginMode();
    // In plug-in mode the host supplies and takes back the image, so opening and sharing are
    // hidden as whole containers. The crop container goes only for a Photoshop host.
    m_openPanelContainer->setHidden(plugin);
    m_sharePanelContainer->setHidden(plugin);
    m_cropPanelController->setHidden(isPhotoshopHost());
}

void QXTopbarViewController::validateLayerAndHistogramButtons()
{
    const auto state = m_appState.lock();
    m_layerButton->setPushed(state && state->layersVisible());
    m_histoButton->setPushed(state && state->histogramVisible());
}

void QXTopbarViewController::validatePresetsButton()
{
    // Without a state the present look is kept, in contrast to the histogram and layer buttons,
    // which are then released.
    if (const auto state = m_appState.lock())
        m_presetsVisibleButton->setPushed(state->isPresetsVisible());
}

void QXTopbarViewController::validateAdjustersButton()
{
    if (const auto state = m_appState.lock())
        m_adjustersVisibleButton->setPushed(state->isAdjustersVisible());
}

// Both buttons follow the adjusters panel: they are shown while it is visible and hidden with it.
void QXTopbarViewController::validateHistoLayersButtonsVisibility(bool visible)
{
    m_histoButton->setVisible(visible);
    m_layerButton->setVisible(visible);
}

void QXTopbarViewController::validateShareExportMenuItems()
{
    if (m_shareModel)
        m_shareModel->validateMenu();
}

void QXTopbarViewController::layoutPluginContainerWithButton(QXAbstractButton* button)
{
    // Called from validateUI each time in plug-in mode, so it has to cope with a container that
    // was laid out before.
    if (!button || !m_pluginCancelButton)
        return;
    // A widget keeps its first layout and refuses a second, so the old one has to go before the
    // new row is made. Deleting a layout leaves its widgets alive, and deleting null does nothing.
    delete m_applyCancelContainer->layout();
    auto* row = new QHBoxLayout(m_applyCancelContainer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kApplyCancelSpacing);
    const int height = button->sizeHint().height();
    // Cancel comes first, the given button second. Setting a parent hides a widget, hence the
    // explicit show at the end of each round.
    for (QXAbstractButton* member : { static_cast<QXAbstractButton*>(m_pluginCancelButton.data()), button }) {
        member->setParent(m_applyCancelContainer);
        member->setFixedHeight(height);
        row->addWidget(member);
        member->show();
    }
    if (button == m_pluginApplyButton) {
        // Both buttons get the wider hint: with 58 for apply and 70 for cancel, each becomes 70
        // wide.
        const int width = std::max(button->sizeHint().width(), m_pluginCancelButton->sizeHint().width());
        button->setFixedWidth(width);
        m_pluginCancelButton->setFixedWidth(width);
    }
}

void QXTopbarViewController::appTransitEnd()
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    // One mode, the one the transit led to, is used for all the validations below, so the bar
    // cannot mix two modes. For crop, 7, the compare buttons are disabled, the panel toggles
    // hidden and the plug-in buttons enabled.
    const quint64 mode = state->toMode();
    validateZoom();
    validateOpenWindowStateWithSegmentMode(mode);
    validateHistoryButtons();
    validateCompareStateWithSegmentMode(mode);
    validateVisableViewStateWithSegmentMode(mode);
    validationCropButtonWithSegmentMode(mode);
    validationPluginApplayCancellSegmentMode(mode);
    validateExportAndShareMenuItemsWithSegmentMode(mode);
}

void QXTopbarViewController::validateExportAndShareMenuItemsWithSegmentMode(quint64 mode)
{
    if (!m_shareModel)
        return;
    // A host's round trip, the onboarding, the start screen and the HDR merge have nothing to export.
    if (QXSPluginModeManager::sharedManager().isPluginMode() || mode == QXModeOnboarding || mode == QXModeLoad
        || mode == QXModeHDRMerge)
        m_shareModel->clearShareMenu();
    else
        m_shareModel->createShareMenuIfNeeded();
}

// ---------------------------------------------------------------- plug-in mode

quint64 QXTopbarViewController::colorSpaceFromOrigImageProperties(const QVariantMap& properties)
{
    // Maps the profile's name to a code by searching for known words in it, ignoring case. "Adobe
    // RGB (1998)" gives 2, "sRGB IEC61966-2.1" gives 1 and "Display P3" gives 4. A missing or
    // unknown name gives 0.
    const QString name = properties.value(kProfileNameKey).toString();
    if (name.isEmpty())
        return 0;
    // Searched from the top, and the first match wins, so a name holding words from two rows gets
    // the code of the earlier row.
    const std::pair<QStringList, quint64> table[] = { { { QStringLiteral("Adobe") }, 2 }, { { QStringLiteral("sRGB") }, 1 },
        { { QStringLiteral("ProPhoto") }, 3 }, { { QStringLiteral("DCI-P3"), QStringLiteral("Display P3") }, 4 } };
    for (const auto& [needles, code] : table)
        for (const QString& needle : needles)
            if (name.contains(needle, Qt::CaseInsensitive))
                return code;
    return 0;
}

void QXTopbarViewController::applyPlugin(QXAbstractButton* sender)
{
    const auto mainModel = model();
    // The cast also covers a missing model: from a null pointer it gives null, and the method
    // returns without applying.
    auto* document = dynamic_cast<QXDocument*>(mainModel.get());
    if (!document)
        return;
    // A document without image properties goes on with an empty map, which leads to colour space 0
    // and depth 16.
    const QVariantMap properties = document->imageProperties().value_or(QVariantMap());
    QXPluginModeApply::applyPlugin(*document, sender, QXSPluginModeManager::sharedManager(),
        QXImageColorSpace(colorSpaceFromOrigImageProperties(properties)), int(depthFromOrigImageProperties(properties)));
}

void QXTopbarViewController::cancelPlugin(QXAbstractButton* sender)
{
    // Needs no document, unlike applying: only the sender and the plug-in manager are passed on.
    QXPluginModeApply::cancelPlugin(sender, QXSPluginModeManager::sharedManager());
}

quint64 QXTopbarViewController::depthFromOrigImageProperties(const QVariantMap& properties)
{
    // A missing or unreadable value converts to 0 and, like a negative one, is replaced by 16. A
    // stored 8 stays 8.
    const qint64 depth = properties.value(qximageproperty::Depth).toLongLong();
    return depth > 0 ? quint64(depth) : 16;
}
