#pragma once

#include "Classes/Panels/Effects/Special/QXSegmentModeEffectViewController.h"

#include <QPointer>

#include <memory>

class QXDodgeBurnSettings;
class QXIPLayer;
class QXLayerAmountViewController;

// The dodge-and-burn filter's panel: the operation button that paints on the canvas (mode 1003)
// and the overlay's amount. It keeps one settings object for its life, so the state, sizes,
// strengths and softnesses chosen here last from one visit to the next.
class QXDodgeBurnViewController : public QXSegmentModeEffectViewController {
public:
    static constexpr double kPanelHeight = 60;

    explicit QXDodgeBurnViewController(QWidget* parent = nullptr);
    ~QXDodgeBurnViewController() override;

    quint64 modeForEffect() const override { return 1003; }
    SettingsMaker effectSettingsClass() const override;
    QString effectSettingsPropertyName() const override { return QStringLiteral("dodgeBurnSettings"); }
    QSizeF preferredContentSize() const override { return { 0, kPanelHeight }; }

    void setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel) override;
    // Its own settings, naming the effect and the overlay.
    std::shared_ptr<QXFilterSettingsProtocol> settingsForOperation() override;
    // Moving through the history keeps the tool open.
    void historyCurrentLevelDidChange(const QXNotification& notification) override;

    // Made on first read, kept for the panel's life.
    const std::shared_ptr<QXDodgeBurnSettings>& settings();
    // The overlay: the first sublayer of the filter.
    const std::shared_ptr<QXIPLayer>& dodgeBurnLayer() const { return m_dodgeBurnLayer; }
    QXLayerAmountViewController* amountViewController() const;

protected:
    void viewDidLoad() override;
    // Only its own controls: the base and brush parameters are set by the strokes.
    bool hasRowList() const override { return false; }

private:
    void configureView();

    std::shared_ptr<QXDodgeBurnSettings> m_settings;
    std::shared_ptr<QXIPLayer> m_dodgeBurnLayer;
    QPointer<QXLayerAmountViewController> m_amountViewController;
    QPointer<QWidget> m_amountContainer;
};
