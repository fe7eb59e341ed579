#pragma once

#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Platform/QXNotificationObserver.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <vector>

class QXAbstractButton;
class QXBaseSettings;
class QXBrushControlView;
class QXButton;
class QXMainModelProtocol;
class QXZevraneSliderView;

// The brush panel: size (shown as the diameter), softness and opacity sliders, the two
// pen-pressure toggles and 18 presets that set all three at once. It edits the mask brush, or
// the clone-and-stamp brush when it is loaded while the document is in mode 3.
class QXBrushControlController : public QXViewController {
public:
    static constexpr qint64 kRowSize[3] = { 75, 150, 270 };
    static constexpr qint64 kColSoftness[6] = { 0, 25, 75, 0, 25, 75 };

    explicit QXBrushControlController(QWidget* parent = nullptr);
    ~QXBrushControlController() override;

    // The panel loads with its document: the mode chooses the settings it edits.
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel);

    bool cloneAndStampMode() const { return m_cloneAndStampMode; }
    QXBaseSettings* currentSettings() const { return m_currentSettings; }

    // Set on the settings (which clamp) and move the matching slider to the value given.
    void setBrushRadius(double radius);
    void setSoftness(double softness);
    void setOpacity(double opacity);
    void validateSlidersValues();
    void buttonPushed(QXAbstractButton* button);
    void deselectButtonExcept(QXAbstractButton* button);
    void penPressureRadiusButtonClick();
    void penPressureOpacityButtonClick();

    QXBrushControlView* contentView() const { return m_root; }
    QXZevraneSliderView* brushRadiusSlider() const { return m_brushRadiusSlider; }
    QXZevraneSliderView* softnessSlider() const { return m_softnessSlider; }
    QXZevraneSliderView* opacitySlider() const { return m_opacitySlider; }
    QWidget* buttonsView() const { return m_buttonsView; }
    const QList<QXAbstractButton*>& buttons() const { return m_buttons; }
    QXAbstractButton* penAdjustRadiusButton() const { return m_penAdjustRadiusButton; }
    QXAbstractButton* penAdjustOpacityButton() const { return m_penAdjustOpacityButton; }
    // The preset button named "br_<number>".
    QXAbstractButton* presetButton(int number) const;

private:
    void viewDidLoad();
    void buildPresetGrid();
    void updatePenButtons();
    QXZevraneSliderView* makeSlider(const QString& title);

    std::weak_ptr<QXMainModelProtocol> m_document;
    bool m_cloneAndStampMode = false;
    QXBaseSettings* m_currentSettings = nullptr;
    QXBrushControlView* m_root = nullptr;
    QPointer<QXZevraneSliderView> m_brushRadiusSlider, m_softnessSlider, m_opacitySlider;
    QPointer<QWidget> m_buttonsView;
    QPointer<QXAbstractButton> m_penAdjustRadiusButton, m_penAdjustOpacityButton;
    QList<QXAbstractButton*> m_buttons;
    std::vector<QXNotificationObserver> m_observers;
};
