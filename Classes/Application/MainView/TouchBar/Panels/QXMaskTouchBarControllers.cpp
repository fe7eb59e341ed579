/*
 * Builds the rows of the three mask-mode panels and keeps them in step with the brush settings
 * behind their models. Buttons send UI ids through the base class, while the radius slider writes
 * straight to its model. In the other direction reloadUI casts the view model to the panel's own
 * type and copies its values into the controls; a missing or different model leaves them as they
 * are.
 */
#include "Classes/Application/MainView/TouchBar/Panels/QXMaskTouchBarControllers.h"

#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"

#include <QLabel>

QXBrushTouchBarController::QXBrushTouchBarController()
{
    row()->addWidget(new QLabel(QXSLocalization::localizedStringForKey(QStringLiteral("Size:")), this));
    m_brushRadiusSlider = new QSlider(Qt::Horizontal, this);
    const auto range = QXBrushSettings().sizeValues();
    // The range is set before valueChanged is connected: a minimum above 0 moves the slider up
    // from its initial 0, and that move must not be written to the settings as a radius.
    m_brushRadiusSlider->setRange(range.minimum, range.maximum);
    m_brushRadiusSlider->setFixedWidth(200);
    m_brushRadiusSlider->setFocusPolicy(Qt::NoFocus);
    connect(m_brushRadiusSlider, &QSlider::valueChanged, this, [this] { onSize(m_brushRadiusSlider); });
    row()->addWidget(m_brushRadiusSlider);
    m_brushStateDrawButton = addReactionButton(QStringLiteral("Brush"), QStringLiteral("QXUIIdBrushSelectDraw"));
    m_brushStateEraseButton = addReactionButton(QStringLiteral("Erase"), QStringLiteral("QXUIIdBrushSelectErase"));
    row()->addStretch();
    addReactionButton(QStringLiteral("Done"), QStringLiteral("QXUIIdBrushApply"))->setBezelColor(QXTouchBarButton::kActionBlueColor);
}

void QXBrushTouchBarController::onSize(QSlider* sender)
{
    // An equal radius is not written again, so a change that came from the model does not start
    // another round of notifications.
    if (const auto model = std::dynamic_pointer_cast<QXBrushTouchBarModel>(viewModel()); model && sender)
        if (model->brushRadius() != sender->value())
            model->updateBrushRadius(sender->value());
}

void QXBrushTouchBarController::validateBrushStateButtonWithModel(const QXBrushTouchBarModel& model)
{
    // A draw state of -1, given when there are no settings, lights neither button.
    if (m_brushStateDrawButton)
        m_brushStateDrawButton->setLit(model.drawState() == 0);
    if (m_brushStateEraseButton)
        m_brushStateEraseButton->setLit(model.drawState() == 1);
}

void QXBrushTouchBarController::validateBrushRadiusSliderWithModel(const QXBrushTouchBarModel& model)
{
    if (!m_brushRadiusSlider)
        return;
    // Signals are blocked because the slider holds whole numbers: a radius of 12.4 is shown as 12,
    // and without the block onSize would write 12 back over 12.4.
    const QSignalBlocker quiet(m_brushRadiusSlider);
    m_brushRadiusSlider->setValue(int(std::lround(model.brushRadius())));
}

void QXBrushTouchBarController::reloadUI()
{
    if (const auto model = std::dynamic_pointer_cast<QXBrushTouchBarModel>(viewModel())) {
        validateBrushStateButtonWithModel(*model);
        validateBrushRadiusSliderWithModel(*model);
    }
}

QXGradientTouchBarController::QXGradientTouchBarController()
{
    m_maskButton = addReactionButton(QStringLiteral("Mask"), QStringLiteral("QXUIIdMaskShow"));
    row()->addStretch();
    addReactionButton(QStringLiteral("Done"), QStringLiteral("QXUIIdGradientApply"))->setBezelColor(QXTouchBarButton::kActionBlueColor);
}

void QXGradientTouchBarController::validateMaskButtonWithModel(bool showMask)
{
    if (m_maskButton)
        m_maskButton->setLit(showMask);
}

void QXGradientTouchBarController::reloadUI()
{
    if (const auto model = std::dynamic_pointer_cast<QXGradientTouchBarModel>(viewModel()))
        validateMaskButtonWithModel(model->isShowMask());
}

QXRadialTouchBarController::QXRadialTouchBarController()
{
    // Mask and Invert stay at the left; the stretch after them pushes Done to the right edge.
    m_maskButton = addReactionButton(QStringLiteral("Mask"), QStringLiteral("QXUIIdMaskShow"));
    addReactionButton(QStringLiteral("Invert"), QStringLiteral("QXUIIdRadialInvert"));
    row()->addStretch();
    addReactionButton(QStringLiteral("Done"), QStringLiteral("QXUIIdRadialApply"))->setBezelColor(QXTouchBarButton::kActionBlueColor);
}

void QXRadialTouchBarController::validateMaskButtonWithModel(bool showMask)
{
    if (m_maskButton)
        m_maskButton->setLit(showMask);
}

void QXRadialTouchBarController::reloadUI()
{
    if (const auto model = std::dynamic_pointer_cast<QXRadialTouchBarModel>(viewModel()))
        validateMaskButtonWithModel(model->isShowMask());
}
