#pragma once

#include "Classes/Panels/Effects/Special/QXSegmentModeEffectViewController.h"
#include "Platform/QXNotificationObserver.h"

class QXContainer;

// The vignette panel: the filter's seven controls and the button of mode 1001, in which one
// click on the canvas places the vignette's centre ("Offset X", "Offset Y") as one history
// step and ends the mode.
class QXVignetteEffectViewController : public QXSegmentModeEffectViewController {
public:
    static inline const QString kCenterAdjustedHistoryName = QStringLiteral("Vignette: Center adjusted");

    explicit QXVignetteEffectViewController(QWidget* parent = nullptr);
    ~QXVignetteEffectViewController() override;

    quint64 modeForEffect() const override { return 1001; }
    SettingsMaker effectSettingsClass() const override;
    QString effectSettingsPropertyName() const override { return QStringLiteral("vignetteSettings"); }
    QSizeF preferredContentSize() const override;

    void setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel) override;
    void configureView();
    // The placed centre, from the mode's settings: one step, both offsets, then the mode ends.
    void validateOffset();

    QXContainer* styleContainer() const { return m_containers[0]; }
    QXContainer* amountContainer() const { return m_containers[1]; }
    QXContainer* sizeContainer() const { return m_containers[2]; }
    QXContainer* roundnessContainer() const { return m_containers[3]; }
    QXContainer* featherContainer() const { return m_containers[4]; }
    QXContainer* brightnessContainer() const { return m_containers[5]; }
    QXContainer* cropModeContainer() const { return m_containers[6]; }

protected:
    bool hasRowList() const override { return false; }
    void viewDidLoad() override;

private:
    QXContainer* m_containers[7] = {};
    QXNotificationObserver m_offsetObserver;
};
