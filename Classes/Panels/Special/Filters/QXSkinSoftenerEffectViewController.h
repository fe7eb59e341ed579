#pragma once

#include "Classes/Panels/Effects/Special/QXSegmentModeEffectViewController.h"
#include "Platform/QXNotificationObserver.h"

// The skin softener panel: the generated rows under three pipettes of mode 1006. The main
// pipette (tag 0) replaces the samples by one included colour, the others (tags 1 and 2)
// add an included or an excluded one. Samples are the type-3 optional data of
// "Additional colors": ("included_color" | "excluded_color", {"X", "Y"}) pairs.
class QXSkinSoftenerEffectViewController : public QXSegmentModeEffectViewController {
public:
    static inline const QString kAdditionalColors = QStringLiteral("Additional colors");
    static inline const QString kIncludedColor = QStringLiteral("included_color");
    static inline const QString kExcludedColor = QStringLiteral("excluded_color");
    static constexpr double kPipetteStripHeight = 42;

    explicit QXSkinSoftenerEffectViewController(QWidget* parent = nullptr);

    quint64 modeForEffect() const override { return 1006; }
    SettingsMaker effectSettingsClass() const override;
    QString effectSettingsPropertyName() const override { return QStringLiteral("pipetSettings"); }
    QSizeF preferredContentSize() const override { return { 0, rowsHeight() + kPipetteStripHeight }; }

    void setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel) override;
    void onOperation(QXAbstractButton* sender) override;
    void appTransitStart(const QXNotification& notification) override;
    void validateHotSpot();

    // The buttons in tag order: main, included, excluded.
    QList<QXAbstractButton*> pipettes() const { return { operationButton(), m_includedColorsPipette, m_excludedColorsPipette }; }
    quint64 pipetteActionType() const { return m_pipetteActionType; }

protected:
    void viewDidLoad() override;

private:
    QXAbstractButton* m_includedColorsPipette = nullptr;
    QXAbstractButton* m_excludedColorsPipette = nullptr;
    quint64 m_pipetteActionType = 0;
    QXNotificationObserver m_hotSpotObserver;
};
