#pragma once

#include "Classes/Panels/Effects/Special/QXCustomEffectViewController.h"
#include "Platform/QXNotificationObserver.h"

#include <QList>
#include <QPointer>

#include <memory>

class QXAbstractButton;
class QXAppStateService;
class QXFilterSettingsProtocol;
struct QXNotification;

// A special panel with an operation button that puts the document into its filter's
// on-canvas mode. The button shows whether the running mode works on this panel's effect;
// the panel leaves the mode when the active layer or the history moves away from its filter.
class QXSegmentModeEffectViewController : public QXCustomEffectViewController {
public:
    using SettingsMaker = std::shared_ptr<QXFilterSettingsProtocol> (*)();

    static const QList<quint64>& filterModes();
    static const QList<quint64>& enablingModes();
    static const QList<quint64>& activeLayerSurvivingModes();
    static constexpr qint64 kEscMark = 193;

    explicit QXSegmentModeEffectViewController(QWidget* parent = nullptr);
    ~QXSegmentModeEffectViewController() override;

    // What every subclass answers: its app-state mode, its settings (ignored by 1002 and
    // 1005, which work through the active filter model) and the app-state property name.
    virtual quint64 modeForEffect() const = 0;
    virtual SettingsMaker effectSettingsClass() const = 0;
    virtual QString effectSettingsPropertyName() const = 0;
    template <class T> static std::shared_ptr<QXFilterSettingsProtocol> settingsOf() { return std::make_shared<T>(); }

    QXAbstractButton* operationButton() const { return m_operationButton; }

    void setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel) override;
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;

    // The button's action, after its click flipped the pushed state.
    virtual void onOperation(QXAbstractButton* sender);
    // The settings the mode is entered with: by default new ones naming the panel's effect and
    // filter; a panel that keeps its settings across entries answers those.
    virtual std::shared_ptr<QXFilterSettingsProtocol> settingsForOperation();
    void closeOperation();
    bool shouldEnableOperationButton(quint64 mode) const { return enablingModes().contains(mode); }
    virtual void appTransitStart(const QXNotification& notification);
    void activeLayerDidChange(const QXNotification& notification);
    virtual void historyCurrentLevelDidChange(const QXNotification& notification);

protected:
    std::shared_ptr<QXAppStateService> appState() const;
    // The effect the running mode works on, when it is this panel's mode.
    bool modeWorksOnOwnEffect() const;

private:
    QXAbstractButton* m_operationButton = nullptr;
    QXNotificationObserver m_historyObserver;
};
