#pragma once

#include "Classes/Presets/Panel/QXPresetViewModelObservingProtocol.h"
#include "Classes/Service/Services/QXPresetViewModelProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXAbstractViewModel.h"
#include "Platform/QXNotificationObserver.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QXAppStateService;
class QXIPLayer;
class QXMainModelProtocol;
class QXPresetModelProtocol;
class QXRavxProcessor;

// The preset panel's model: the selected preset, the document's active layer, and the
// document's, processor's, app state's and layers' notifications turned into calls on the panel.
// It changes nothing in the document but through its two commands. Main thread only.
class QXPresetViewModel : public QXAbstractViewModel, public QXPresetViewModelProtocol {
public:
    static inline const QString kPresetsPanelDidChangeVisibilityNotification
        = QStringLiteral("QXPresetsPanelDidChangeVisibilityNotification");
    static constexpr qint64 kPresetSelectMark = 154;
    static constexpr quint64 kOnboardingMode = 99;

    QXPresetViewModel() = default;
    ~QXPresetViewModel() override;

    // ---- commands
    // The layer menu's new adjustment layer above the active one, made active; the catalogue stays shut.
    void reactionOverlayPresetButton();
    // UI mark 154, so the per-mode rules can leave a tool mode first.
    void reactionPresetSelect();

    void selectPreset(const QXPresetModelProtocol* preset);
    std::optional<QString> selectedPresetUUID() const { return m_selectedPresetUUID; }

    std::shared_ptr<QXMainModelProtocol> mainModel() const { return m_mainModel; }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    std::shared_ptr<QXIPLayer> activeLayer() const { return m_activeLayer.lock(); }
    void setActiveLayer(const std::shared_ptr<QXIPLayer>& layer);
    std::shared_ptr<QXIPLayer> transformLayer() const { return m_transformLayer.lock(); }
    void setTransformLayer(const std::shared_ptr<QXIPLayer>& layer);

    std::shared_ptr<QXRavxProcessor> imageProcessor() const;
    bool isAnimating() const;
    bool isPresetsVisible() const;
    bool isNeedValidatePresetGroup() const;
    bool isFromOnboarding() const;
    bool shouldUpdateThumbnails() const;
    bool allowThumbnailUpdating() const { return isPresetsVisible() && shouldUpdateThumbnails(); }

private:
    std::shared_ptr<QXAppStateService> appState() const;
    // True while no tool mode renders on another processor than the document's.
    bool worksOnDocumentProcessor() const;
    void configure();
    template <class Call> void relay(Call&& call)
    {
        notifyObserversWithSelector<QXPresetViewModelObservingProtocol>(
            [&](QXPresetViewModelObservingProtocol& observer) { call(observer, this); });
    }

    std::shared_ptr<QXMainModelProtocol> m_mainModel;
    std::weak_ptr<QXIPLayer> m_activeLayer;
    std::weak_ptr<QXIPLayer> m_transformLayer;
    std::optional<QString> m_selectedPresetUUID;
    std::vector<QXNotificationObserver> m_documentObservers;
    QXNotificationObserver m_firstUpdateObserver;
    std::vector<QXNotificationObserver> m_layerObservers;
    QXNotificationObserver m_transformObserver;
};
