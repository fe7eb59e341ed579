#pragma once

#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Platform/QXNotificationObserver.h"

#include <QPointer>
#include <QString>

#include <memory>

class QXIPLayer;
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"

// What the two amount sliders share: one slider 0…100 over a layer fraction 0…1, written
// straight into the layer (which records the step) and moved back by the layer's notification.
class QXLayerAmountSlider : public QXViewController {
public:
    static constexpr double kScale = 100.0;

    QXZevraneSliderView* sliderView() const { return m_slider.data(); }
    std::shared_ptr<QXIPLayer> layer() const { return m_layer; }

protected:
    QXLayerAmountSlider(QString title, QString notificationName, QWidget* parent);

    void storeLayer(const std::shared_ptr<QXIPLayer>& layer);
    void configureSlider();

    virtual double layerValue() const = 0;
    virtual void writeLayerValue(double fraction) = 0;
    virtual double sliderDefaultValue() const = 0;

private:
    QString m_title;
    QString m_notificationName;
    std::shared_ptr<QXIPLayer> m_layer;
    QPointer<QXZevraneSliderView> m_slider;
    QXNotificationObserver m_observer;
};
