#pragma once

#include "Classes/Panels/Effects/Special/QXCustomEffectViewController.h"

#include <memory>

class QXContainer;
class QXIPLayer;

// The sky enhancer panel: one Amount slider, enabled only while the layer's image has a
// sky. The question runs on the processor's queue after every start and end of processing; an
// answer for a layer the panel no longer shows is dropped.
class QXSkyEnhancerEffectViewController : public QXCustomEffectViewController {
public:
    explicit QXSkyEnhancerEffectViewController(QWidget* parent = nullptr);

    QSizeF preferredContentSize() const override { return { 0, 38 + 8 }; }
    void setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel) override;
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;
    void configureView();
    void updateUI();
    // The answer to a question asked for `layer`.
    void skyAnswer(const std::shared_ptr<QXIPLayer>& layer, bool hasSky);
    QWidget* amountSlider() const;

    void effectViewModelEffectParameterDidChange(QXEffectViewModel*, const QVariantMap&) override { updateUI(); }

protected:
    bool hasRowList() const override { return false; }
    void viewDidLoad() override;

private:
    QXContainer* m_amountContainer = nullptr;
    const void* m_shownEffect = nullptr;
};
