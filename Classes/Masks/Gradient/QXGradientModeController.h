#pragma once

#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Platform/QXNotificationObserver.h"

#include <QPointer>

#include <memory>
#include <vector>

class QXAbstractButton;
class QXAppStateService;
class QXBrushToolSelectionController;
class QXIPLayer;
class QXIPMask;
class QXMainModelProtocol;

class QXGradientModeProtocol : public QXContainerProtocol {
};

// The option bar of the gradient mask mode (9). While the canvas previews the gradient on the
// edited layer's mask with history off, the bar decides when it becomes a real change: it is
// applied as one history step when the mode is left (in the transit's pre-escape step, which
// waits for it) or before the edited layer changes, and Reset brings back the mask as it was
// when the layer was picked. The document's app state is its delegate.
class QXGradientModeController : public QXViewController, public QXGradientModeProtocol, public QXContentProtocol {
public:

    explicit QXGradientModeController(QWidget* parent = nullptr);
    ~QXGradientModeController() override;

    QWidget* view() override { return this; }
    using QXViewController::setMainModel;
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;

    virtual QString modeApplyHistoryName() const { return QStringLiteral("Gradient Mask: Apply"); }

    void apply();
    void cancelGradient();
    void layerUpdated();
    void editedLayerWillChange() { apply(); }
    void appTransitPreEscape();
    void brushSettingsShowMaskDidChange();
    void applyButtonClicked();
    void selectBrushToolButtonClicked(QWidget* sender);
    void showMaskButtonClicked();

    std::shared_ptr<QXIPLayer> layer() const { return m_layer; }
    const std::shared_ptr<QXIPMask>& mask() const { return m_mask; }
    QXAbstractButton* showMaskButton() const { return m_showMaskButton; }
    QXAbstractButton* applyButton() const { return m_applyButton; }
    QXAbstractButton* resetButton() const { return m_resetButton; }
    QXAbstractButton* maskToolButton() const { return m_maskToolButton; }

protected:
    std::shared_ptr<QXMainModelProtocol> document() const { return m_document.lock(); }
    std::shared_ptr<QXAppStateService> appState() const;
    void showEvent(QShowEvent* event) override;
    // Where a subclass puts its own buttons, before Reset and Apply.
    void insertBarWidget(QWidget* widget);

private:
    void viewDidLoad();

    std::weak_ptr<QXMainModelProtocol> m_document;
    std::shared_ptr<QXIPLayer> m_layer;
    std::shared_ptr<QXIPMask> m_mask;
    std::shared_ptr<QXBrushToolSelectionController> m_brushToolSelectionController;
    QPointer<QXAbstractButton> m_showMaskButton, m_applyButton, m_resetButton, m_maskToolButton;
    int m_customIndex = 0;
    std::vector<QXNotificationObserver> m_observers;
};
