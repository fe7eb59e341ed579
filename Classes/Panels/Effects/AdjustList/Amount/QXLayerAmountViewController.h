#pragma once

#include "Classes/Panels/Effects/AdjustList/Amount/QXLayerAmountSlider.h"

// "Amount": a layer's amount in percent (the dodge-and-burn panel reuses one slider and hands
// it its current layer). The default is the value the layer had when it was last handed over.
class QXLayerAmountViewController : public QXLayerAmountSlider {
public:
    static inline const QString kTitle = QStringLiteral("Amount");

    explicit QXLayerAmountViewController(const std::shared_ptr<QXIPLayer>& layer = nullptr, QWidget* parent = nullptr);

    // The same layer again changes nothing; another moves the observation and reconfigures.
    void setLayer(const std::shared_ptr<QXIPLayer>& layer);

protected:
    double layerValue() const override;
    void writeLayerValue(double fraction) override;
    double sliderDefaultValue() const override { return m_defaultValue; }

private:
    double m_defaultValue = kScale;
    bool m_configured = false;
};
