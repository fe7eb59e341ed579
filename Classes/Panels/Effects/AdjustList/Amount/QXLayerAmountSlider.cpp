/*
 * Keeps a slider and a layer's fraction in step through hooks that subclasses supply. A subclass
 * first calls storeLayer, then configureSlider, which reads the starting value from the stored
 * layer. The base constructor can't do this itself, because the hooks are still pure virtual
 * there.
 */
#include "Classes/Panels/Effects/AdjustList/Amount/QXLayerAmountSlider.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include <QVBoxLayout>

QXLayerAmountSlider::QXLayerAmountSlider(QString title, QString notificationName, QWidget* parent)
    : QXViewController(parent)
    , m_title(std::move(title))
    , m_notificationName(std::move(notificationName))
    , m_slider(new QXZevraneSliderView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slider);
}

void QXLayerAmountSlider::storeLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    m_layer = layer;
    // Drops the observation of the previous layer first, so a null layer leaves nothing observed.
    m_observer = {};
    if (!layer)
        return;
    m_observer = QXNotificationObserver(m_notificationName, layer.get(), [this](const QXNotification&) {
        if (m_layer && m_slider)
            m_slider->setValue(layerValue() * kScale);
    });
}

void QXLayerAmountSlider::configureSlider()
{
    m_slider->setTitle(QXSLocalization::localizedStringForKey(m_title));
    m_slider->setMinimumValue(0);
    m_slider->setMaximumValue(kScale);
    const QFont font = QXFonts::fontNamed(QStringLiteral("SF UI Text Regular"), 11);
    m_slider->setTitleFont(font);
    m_slider->setValueFont(font);
    m_slider->setDefaultValue(sliderDefaultValue());
    // Without a layer the hook must not be called, so the default stands in; a fraction of 0.4
    // shows as 40.
    m_slider->setValue(m_layer ? layerValue() * kScale : sliderDefaultValue());
    const QPointer<QXLayerAmountSlider> weak(this);
    // Looks up m_layer at each change, so edits go to the layer stored last.
    m_slider->setDidChangeBlock(whileAlive(weak, [](auto* self, double value) {
        if (self->m_layer)
            self->writeLayerValue(value / kScale);
    }));
}
