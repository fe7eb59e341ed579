/*
 * Declares the controllers for the three mask modes, each a row of buttons that mirrors a model
 * from the matching models header. The base class calls for a refresh through reloadUI, which
 * hands the model's values to the validate methods.
 */
#pragma once

#include "Classes/Application/MainView/TouchBar/Panels/QXMaskTouchBarModels.h"
#include "Classes/Application/MainView/TouchBar/Panels/QXTouchBarPanelController.h"

#include <QSlider>

// Brush mode: the radius slider (it shows the radius itself), draw and erase, Done.
class QXBrushTouchBarController : public QXTouchBarPanelController {
public:
    QXBrushTouchBarController();
    QSlider* brushRadiusSlider() const { return m_brushRadiusSlider; }
    QXTouchBarButton* brushStateDrawButton() const { return m_brushStateDrawButton; }
    QXTouchBarButton* brushStateEraseButton() const { return m_brushStateEraseButton; }
    // Carries the user's slider move to the model; validateBrushRadiusSliderWithModel is the way
    // back and emits no signal.
    void onSize(QSlider* sender);
    void validateBrushStateButtonWithModel(const QXBrushTouchBarModel& model);
    void validateBrushRadiusSliderWithModel(const QXBrushTouchBarModel& model);

protected:
    void reloadUI() override;

private:
    // The widgets belong to the panel as Qt children. These pointers become null if a widget is
    // deleted first, which the validate methods check.
    QPointer<QSlider> m_brushRadiusSlider;
    QPointer<QXTouchBarButton> m_brushStateDrawButton, m_brushStateEraseButton;
};

// Gradient and radial modes: the mask button lit while the mask shows, their own commands, Done.
class QXGradientTouchBarController : public QXTouchBarPanelController {
public:
    QXGradientTouchBarController();
    QXTouchBarButton* maskButton() const { return m_maskButton; }
    void validateMaskButtonWithModel(bool showMask);

protected:
    void reloadUI() override;

private:
    QPointer<QXTouchBarButton> m_maskButton;
};

// Unlike the gradient panel it also has an Invert command, which keeps no lit state and so needs
// no member.
class QXRadialTouchBarController : public QXTouchBarPanelController {
public:
    QXRadialTouchBarController();
    QXTouchBarButton* maskButton() const { return m_maskButton; }
    void validateMaskButtonWithModel(bool showMask);

protected:
    void reloadUI() override;

private:
    QPointer<QXTouchBarButton> m_maskButton;
};
