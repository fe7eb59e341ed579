/*
 * Builds a menu row around a slider and keeps the item's value in step with it. Settings live in
 * the item and are copied to the slider when createView makes the row, so they can be set before
 * there is a view. Afterwards the slider's changes flow back into sliderValue and on to
 * didChangeBlock.
 */
#include "Frameworks/QXServices/UI/Common/QXMenuItemSlider.h"

#include "Frameworks/QXServices/QXSLocalization.h"

#include <QResizeEvent>

namespace {
// The row: the slider with its own title and value, and the cover over it while disabled.
class QXMenuItemSliderRow : public QWidget {
public:
    using QWidget::QWidget;
    QWidget* slider = nullptr;
    QWidget* cover = nullptr;
    QSize sizeHint() const override { return QSize(220, 44); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // A row of 220 by 44 gives the slider 192 by 38 at (14, 3).
        if (slider)
            slider->setGeometry(rect().adjusted(14, 3, -14, -3));
        if (cover)
            cover->setGeometry(rect());
    }
};
} // namespace

QXMenuItemSlider::QXMenuItemSlider()
    : m_formatter(std::make_shared<QXSIntegerFormatter>())
{ }

void QXMenuItemSlider::setNumberFormatter(std::shared_ptr<QXFormatter> formatter)
{
    // Stored even without a slider; viewDidLoad hands it over later.
    m_formatter = std::move(formatter);
    if (m_slider)
        m_slider->setNumberFormatter(m_formatter);
}

QWidget* QXMenuItemSlider::createView(QWidget* parent)
{
    auto* row = new QXMenuItemSliderRow(parent);
    m_content = row;
    m_slider = new QXZevraneSliderView(row);
    row->slider = m_slider;
    m_titleLabel = nullptr; // the slider draws its own title and value
    // Created after the slider, so it is stacked above it.
    m_disablingView = new QXSView(row);
    m_disablingView->setBackgroundColor(QColor(0x20, 0x20, 0x22, 150));
    m_disablingView->setUserInteractionEnabled(false);
    row->cover = m_disablingView;
    viewDidLoad();
    return row;
}

void QXMenuItemSlider::viewDidLoad()
{
    m_slider->setNumberFormatter(m_formatter);
    m_slider->setType(sliderType);
    m_slider->setMinimumValue(double(sliderParam.min));
    m_slider->setMaximumValue(double(sliderParam.max));
    m_slider->setDefaultValue(double(sliderParam.def));
    m_slider->setFillValueFrom(double(sliderParam.min));
    m_slider->setTitle(QXSLocalization::localizedStringForKey(sliderTitle));
    // Set before the change block is attached, so the starting value does not run didChangeBlock.
    m_slider->setValue(sliderValue);
    QPointer<QXZevraneSliderView> slider = m_slider;
    m_slider->setDidChangeBlock([this, slider](double value) {
        // Stored first, so code run by didChangeBlock reads the new value from the item.
        sliderValue = value;
        if (!didChangeBlock || !slider)
            return;
        if (auto cursor = didChangeBlock(value))
            slider->setSlidingCursor(*cursor);
    });
    m_disablingView->setVisible(!isEnabled());
}

void QXMenuItemSlider::validateStateMenu()
{
    QXAppStyleMenuItem::validateStateMenu();
    // Validation can come before the row is created, when there is no cover yet.
    if (m_disablingView)
        m_disablingView->setVisible(!isEnabled());
    if (updateValueBlock)
        updateValueBlock();
}
