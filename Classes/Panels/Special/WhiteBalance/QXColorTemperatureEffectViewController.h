#pragma once

#include "Classes/Panels/Effects/Special/QXSegmentModeEffectViewController.h"
#include "Platform/QXNotificationObserver.h"

#include <memory>

class QXASuperMenu;
class QXContainer;
class QXIPParameter;
class QXSuperMenuItem;

// The white balance panel: "Temperature" and "Tint" sliders, the effect's presets in a
// menu (the button shows the preset or "Custom") and the pipette of mode 1006, whose one
// click on the canvas sets both values from a neutral point and ends the mode.
class QXColorTemperatureEffectViewController : public QXSegmentModeEffectViewController {
public:
    static inline const QString kCustomTitle = QStringLiteral("Custom");
    static inline const QString kHistoryFormat = QStringLiteral("White Balance: %1");

    explicit QXColorTemperatureEffectViewController(QWidget* parent = nullptr);
    ~QXColorTemperatureEffectViewController() override;

    quint64 modeForEffect() const override { return 1006; }
    SettingsMaker effectSettingsClass() const override;
    QString effectSettingsPropertyName() const override { return QStringLiteral("pipetSettings"); }
    QSizeF preferredContentSize() const override;

    void setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel) override;
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;

    std::shared_ptr<QXIPParameter> temperatureParameter() const { return m_temperatureParameter; }
    std::shared_ptr<QXIPParameter> tintParameter() const { return m_tintParameter; }
    std::shared_ptr<QXIPParameter> parameterForIdentifier(const QString& identifier) const;
    QXAbstractButton* collectionButton() const { return m_collectionButton; }
    std::shared_ptr<QXASuperMenu> collectionMenu();

    void configureView();
    void onCollectionButton();
    void collectionSelected(QXSuperMenuItem& item);
    void validateCollectionMenuWithIndex(qint64 index);
    void configureCollectionMenu();
    bool isDefaultValue() const;
    void validateHotSpot();
    void pipetSwitchHandler();

    void effectViewModelEffectDidResetParams(QXEffectViewModel*) override;

protected:
    bool hasRowList() const override { return false; }
    void viewDidLoad() override;
    void showEvent(QShowEvent* event) override;

private:
    void userMovedSlider();
    // The sliders are set up again when the panel's window moves to another screen, whose
    // pixel density may differ.
    void observeWindowScreen();

    std::shared_ptr<QXIPParameter> m_temperatureParameter;
    std::shared_ptr<QXIPParameter> m_tintParameter;
    QXAbstractButton* m_collectionButton = nullptr;
    QXContainer* m_temperatureContainer = nullptr;
    QXContainer* m_tintContainer = nullptr;
    std::shared_ptr<QXASuperMenu> m_collectionMenu;
    QXNotificationObserver m_hotSpotObserver;
    QMetaObject::Connection m_screenConnection;
};
