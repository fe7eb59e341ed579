#pragma once

#include "Classes/Panels/Effects/AdjustList/Amount/QXLayerAmountSlider.h"

#include <QSize>

// "Filters Amount": the strength of every filter of one layer at once (its effectsAmount),
// shown in percent. The layer is fixed at creation.
class QXLayerEffectsAmountViewController : public QXLayerAmountSlider {
public:
    static inline const QString kTitle = QStringLiteral("Filters Amount");
    static constexpr double kDefaultValue = 100.0;

    explicit QXLayerEffectsAmountViewController(const std::shared_ptr<QXIPLayer>& layer, QWidget* parent = nullptr);

    QSize preferredContentSize() const { return { 240, 20 }; }
    QSize sizeHint() const override;

protected:
    double layerValue() const override;
    void writeLayerValue(double fraction) override;
    double sliderDefaultValue() const override { return kDefaultValue; }
};
