#pragma once

#include "Classes/Service/Services/QXToolbarProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"

#include <memory>

class QVBoxLayout;
class QXAbstractBackgroundView;
class QXAdjustListProtocol;
class QXAdjustSavePresetProtocol;
class QXCollapsedContainer;
class QXContainer;
class QXHeaderToolsProtocol;
class QXHistogramProtocol;
class QXImageInfoProtocol;
class QXLayerListProtocol;

// The column at the right edge of the editing area: header tools, histogram,
// image information, layer list, the active layer's filters and the panel that
// saves them as a preset, each made by the locator. The histogram, information
// and layer sections open and close as the app state says; the panel as a
// whole is slid in and out by the main view.
class QXToolbarViewController : public QXViewController, public QXToolbarProtocol {
public:
    static inline const QString kBackgroundColorKey = QStringLiteral("QXToolbarViewControllerBackgroundColorKey");
    static constexpr double kSectionSeparatorHeight = 1.0;

    QXToolbarViewController();
    ~QXToolbarViewController() override;

    QWidget* view() override { return this; }
    using QXViewController::setMainModel;
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;

    void updateToolbarPanelsVisibility(bool animated);
    void updateToolbarPanelsVisibility() { updateToolbarPanelsVisibility(true); }

    QXContainer* headerToolsContainer() const { return m_headerToolsContainer; }
    QXCollapsedContainer* histogramContainer() const { return m_histogramContainer; }
    QXCollapsedContainer* infoContainer() const { return m_infoContainer; }
    QXCollapsedContainer* layersContainer() const { return m_layersContainer; }
    QXContainer* effectsListContainer() const { return m_effectsListContainer; }
    QXContainer* createPresetContainer() const { return m_createPresetContainer; }
    QXAbstractBackgroundView* backgroundView() const { return m_backgroundView; }

protected:
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void configureSections();
    void appStateShowInfoDidChange();

    std::weak_ptr<QXMainModelProtocol> m_document;
    QXAbstractBackgroundView* m_backgroundView = nullptr;
    QXContainer* m_headerToolsContainer = nullptr;
    QXCollapsedContainer* m_histogramContainer = nullptr;
    QXCollapsedContainer* m_infoContainer = nullptr;
    QXCollapsedContainer* m_layersContainer = nullptr;
    QXContainer* m_effectsListContainer = nullptr;
    QXContainer* m_createPresetContainer = nullptr;

    std::shared_ptr<QXHeaderToolsProtocol> m_headerToolsController;
    std::shared_ptr<QXHistogramProtocol> m_histogram;
    std::shared_ptr<QXImageInfoProtocol> m_infoController;
    std::shared_ptr<QXLayerListProtocol> m_layersList;
    std::shared_ptr<QXAdjustListProtocol> m_adjusterList;
    std::shared_ptr<QXAdjustSavePresetProtocol> m_savePresetController;
};
