#pragma once

#include "Classes/Panels/Effects/Special/QXSegmentModeEffectViewController.h"

// The sun-rays panel: the filter's generated rows under a 29-point strip with the button of
// mode 1009, in which the sun is dragged on the canvas.
class QXSunLightRaysEffectViewController : public QXSegmentModeEffectViewController {
public:
    static constexpr double kOperationStripHeight = 29;

    explicit QXSunLightRaysEffectViewController(QWidget* parent = nullptr);

    quint64 modeForEffect() const override { return 1009; }
    SettingsMaker effectSettingsClass() const override;
    QString effectSettingsPropertyName() const override { return QStringLiteral("sunLightRaysSettings"); }
    QSizeF preferredContentSize() const override;

protected:
    void viewDidLoad() override;
};
