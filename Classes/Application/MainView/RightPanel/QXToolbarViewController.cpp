/*
 * Stacks six containers in a column, fills them with sections made by the injector, and opens or
 * closes three of them by flags of the app state. The sections are made once, in the constructor,
 * when there is no model yet; setMainModel() later hands the model to those same objects. After
 * that, notifications from the state and the document lead back to the visibility methods, which
 * read the flags anew.
 */
#include "Classes/Application/MainView/RightPanel/QXToolbarViewController.h"

#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Service/Services/QXAdjustListProtocol.h"
#include "Classes/Service/Services/QXAdjustSavePresetProtocol.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXHeaderToolsProtocol.h"
#include "Classes/Service/Services/QXHistogramProtocol.h"
#include "Classes/Service/Services/QXImageInfoProtocol.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXLayerListProtocol.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractBackgroundView.h"
#include "Frameworks/QXServices/UI/Controls/QXCollapsedContainer.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"

#include <QVBoxLayout>

namespace {

// Heights of the sections that fit their content (the interface file's).
constexpr int kHeaderToolsHeight = 56;
constexpr int kCreatePresetHeight = 44;
const QColor kDefaultBackground(0x26, 0x26, 0x26);

// The model may be null, as it is during construction. Callers test the result before they ask it
// for a view, so a section that can't be made leaves its container empty.
template <class Protocol> std::shared_ptr<Protocol> makeSection(const std::shared_ptr<QXMainModelProtocol>& model)
{
    return QXInjectorService::shared().makeInstanceByProtocol<Protocol>(model);
}

} // namespace

QXToolbarViewController::QXToolbarViewController()
{
    m_backgroundView = new QXAbstractBackgroundView(this);
    const QColor background = KRCommon::uiPropertiesColorForKey(kBackgroundColorKey);
    // A missing or unreadable colour comes back invalid and is replaced by the dark grey default.
    m_backgroundView->setBackgroundColor(background.isValid() ? background : kDefaultBackground);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_headerToolsContainer = new QXContainer(this);
    m_headerToolsContainer->setFixedHeight(kHeaderToolsHeight);
    m_histogramContainer = new QXCollapsedContainer(this);
    m_infoContainer = new QXCollapsedContainer(this);
    m_layersContainer = new QXCollapsedContainer(this);
    m_effectsListContainer = new QXContainer(this);
    m_createPresetContainer = new QXContainer(this);
    m_createPresetContainer->setFixedHeight(kCreatePresetHeight);
    column->addWidget(m_headerToolsContainer);
    column->addWidget(m_histogramContainer);
    column->addWidget(m_infoContainer);
    column->addWidget(m_layersContainer);
    // The only row with a stretch factor, so the filter list takes the height the others leave. In
    // a column of 800, with 200 used by the three collapsible sections, it gets 800 - 56 - 44 -
    // 200 = 500.
    column->addWidget(m_effectsListContainer, 1);
    column->addWidget(m_createPresetContainer);
    m_backgroundView->lower();
    // Runs after the containers are created, since it fills them through their member pointers.
    configureSections();
    updateToolbarPanelsVisibility(false);
}

QXToolbarViewController::~QXToolbarViewController()
{
    remNotificationObserversForMainModel();
}

void QXToolbarViewController::configureSections()
{
    // Called from the constructor, where m_document is still empty: model and state are null, so
    // the three collapsible sections start closed whatever the document will say later.
    const auto model = m_document.lock();
    const auto state = model ? model->appState() : nullptr;
    // Histogram, layers, filter list, save-as-preset panel, information, header tools.
    m_histogram = makeSection<QXHistogramProtocol>(model);
    m_histogramContainer->setExpanded(state && state->histogramVisible());
    if (m_histogram)
        m_histogramContainer->addContentView(m_histogram->view(), kSectionSeparatorHeight);
    m_layersList = makeSection<QXLayerListProtocol>(model);
    m_layersContainer->setExpanded(state && state->layersVisible());
    if (m_layersList)
        m_layersContainer->addContentView(m_layersList->view(), kSectionSeparatorHeight);
    m_adjusterList = makeSection<QXAdjustListProtocol>(model);
    if (m_adjusterList)
        m_effectsListContainer->addContentWithFitToSize(m_adjusterList->view());
    m_savePresetController = makeSection<QXAdjustSavePresetProtocol>(model);
    if (m_savePresetController)
        m_createPresetContainer->addContentWithFitToSize(m_savePresetController->view());
    m_infoController = makeSection<QXImageInfoProtocol>(model);
    m_infoContainer->setExpanded(state && state->isImageInfoAvailable());
    // Zero separator height, where the histogram and the layers pass kSectionSeparatorHeight.
    if (m_infoController)
        m_infoContainer->addContentView(m_infoController->view(), 0.0);
    m_headerToolsController = makeSection<QXHeaderToolsProtocol>(model);
    if (m_headerToolsController)
        m_headerToolsContainer->addContentWithFitToSize(m_headerToolsController->view());
}

void QXToolbarViewController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // Compared before m_document is overwritten. An old model that has since been destroyed locks
    // to null, so passing null after it counts as no change.
    const bool changed = mainModel != m_document.lock();
    m_document = mainModel;
    // The base class is told even when the model is the same; only the work below is skipped.
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : nullptr);
    if (!changed)
        return;
    // The element type is spelled out because the pointers are of six different classes and the
    // compiler couldn't deduce a common one. Sections that were not made are null and are passed
    // over.
    for (QXContentProtocol* section : std::initializer_list<QXContentProtocol*> { m_histogram.get(), m_layersList.get(),
             m_adjusterList.get(), m_savePresetController.get(), m_infoController.get(), m_headerToolsController.get() })
        if (section)
            section->setMainModel(mainModel);
    // Without animation, so a new document's panels take their places at once instead of sliding
    // from the previous document's layout.
    updateToolbarPanelsVisibility(false);
}

QList<QXNotificationObserverRecord> QXToolbarViewController::notificationObserversForMainModel()
{
    const auto model = m_document.lock();
    const auto state = model ? model->appState() : nullptr;
    if (!state)
        return {};
    // The records name two different senders: the app state for the toolbar and information
    // changes, the document object for the change of image processor. Both belong to the current
    // model, so the list has to be built again when the model changes.
    return {
        QXNotificationObserverRecord::instanceWithTarget(this,
            [this](const QXNotification&) { updateToolbarPanelsVisibility(); },
            QXAppStateService::kQXToolbarUpdateNotification, state.get()),
        QXNotificationObserverRecord::instanceWithTarget(this,
            [this](const QXNotification&) { updateToolbarPanelsVisibility(); },
            QXDocumentNotification::didChangeImageProcessor(), model->documentObject()),
        QXNotificationObserverRecord::instanceWithTarget(this,
            [this](const QXNotification&) { appStateShowInfoDidChange(); },
            QXAppStateService::kQXAppStateShowInfoChangeNotification, state.get()),
    };
}

// Sets each section from its flag instead of toggling it, so repeated calls end in the same
// layout. Without a model all three close.
void QXToolbarViewController::updateToolbarPanelsVisibility(bool animated)
{
    const auto model = m_document.lock();
    const auto state = model ? model->appState() : nullptr;
    m_infoContainer->setExpanded(state && state->isImageInfoAvailable(), animated);
    m_histogramContainer->setExpanded(state && state->histogramVisible(), animated);
    m_layersContainer->setExpanded(state && state->layersVisible(), animated);
}

// Touches the information section alone and animates it; the histogram and the layers keep their
// state.
void QXToolbarViewController::appStateShowInfoDidChange()
{
    const auto model = m_document.lock();
    const auto state = model ? model->appState() : nullptr;
    m_infoContainer->setExpanded(state && state->isImageInfoAvailable(), true);
}

void QXToolbarViewController::resizeEvent(QResizeEvent* event)
{
    QXViewController::resizeEvent(event);
    // The background is not in the column layout, so it has to follow the panel's size by hand.
    m_backgroundView->setGeometry(rect());
}
