#pragma once

#include "Classes/Panels/Effects/Special/QXSegmentModeEffectViewController.h"

// The panel of the adjustable and graduated neutral-density gradients: the generated rows
// under a 56-point strip with the button that places the gradient on the canvas (mode 1005).
class QXAdjustableGradientEffectViewController : public QXSegmentModeEffectViewController {
public:
    static constexpr double kOperationStripHeight = 56;

    explicit QXAdjustableGradientEffectViewController(QWidget* parent = nullptr);

    quint64 modeForEffect() const override { return 1005; }
    SettingsMaker effectSettingsClass() const override;
    QString effectSettingsPropertyName() const override { return QStringLiteral("adjustableGradientSettings"); }

    QSizeF preferredContentSize() const override;

protected:
    void viewDidLoad() override;
};
