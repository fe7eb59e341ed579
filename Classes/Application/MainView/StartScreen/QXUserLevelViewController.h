#pragma once

#include "Classes/Application/MainView/StartScreen/QXOnboardingChoicePanel.h"
#include "Classes/Application/MainView/StartScreen/QXOnboardingViewController.h"
#include "Platform/QXNotificationObserver.h"

#include <QPointer>

#include <array>
#include <vector>


// The first-run screen: the user picks amateur, pro or super pro; the choice decides
// which panels the editor shows first, then the image it was started with loads, or
// the sample images open. Pointer tracking is this application's own input only.
class QXUserLevelViewController : public QXOnboardingViewController {
public:
    static constexpr quint64 kAmateur = 1, kPro = 2, kSuperPro = 3;
    // How long the samples may take to reach the document before the screen gives the
    // transit back and the start screen shows instead.
    static constexpr int kSampleOpenTimeoutMs = 3000;
    static inline const QString kProjectTypeIdentifier = QStringLiteral("com.zevrane.zvrn");
    static inline const QString kProjectExtension = QStringLiteral("zvrn");
    static inline const QSize kCardSize = QSize(780, 420);

    QXUserLevelViewController();
    ~QXUserLevelViewController() override;

    quint64 selectedUserLevel() const { return m_selectedUserLevel; }
    void setSelectedUserLevel(quint64 level);
    bool documentFormat() const { return m_documentFormat; }

    void autoComplete(const QXNotification& notification);
    void newUserTransitFromOnboarding() override;

    // The card shrinks to fit its container and never grows.
    void adjustOnboardingScale();
    double cardScale() const { return m_cardScale; }

    QWidget* backgroundView() const { return m_backgroundView; }
    QXOnboardingChoicePanel* amateurView() const { return m_panels[0]; }
    QXOnboardingChoicePanel* proView() const { return m_panels[1]; }
    QXOnboardingChoicePanel* superProView() const { return m_panels[2]; }
    QXOnboardingChoicePanel* hoveredView() const { return m_hoveredView; }
    bool hasEventMonitor() const { return m_localEventMonitor != 0; }

    // The pointer-tracking handler: a move or a left button release at a global position.
    void handlePointer(const QPoint& globalPosition, bool leftMouseUp);

protected:
    void mainModelDidChange() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void installEventMonitors();
    void removeEventMonitors();
    void setHover(bool hover, QXOnboardingChoicePanel* panel);
    void chooseSoon(quint64 level);
    // Gives the transit back when no sample reached the document, and shows the start screen.
    static void fallBackToStartScreen(const std::weak_ptr<class QXAppStateService>& weakState);

    quint64 m_selectedUserLevel = 0;
    bool m_documentFormat = false;
    bool m_choicePending = false;
    double m_cardScale = 1.0;
    QPointer<QWidget> m_backgroundView;
    std::array<QPointer<QXOnboardingChoicePanel>, 3> m_panels;
    QPointer<QXOnboardingChoicePanel> m_hoveredView;
    quint64 m_localEventMonitor = 0;
    std::vector<QXNotificationObserver> m_observers;
};
