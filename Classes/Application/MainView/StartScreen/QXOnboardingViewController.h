#pragma once

#include "Classes/Service/Services/QXOnboardingViewControllerProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"

#include <QString>
#include <QVariantMap>

class QXMainModelProtocol;

// The base of the first-run screen: whether it has been shown lives in
// "settings.plist" of the app-group container, beside other keys it keeps.
class QXOnboardingViewController : public QXViewController, public QXOnboardingViewControllerProtocol {
public:
    static inline const QString kSettingsFileName = QStringLiteral("settings.plist");
    static inline const QString kOnboardingAlreadyShownKey = QStringLiteral("onboardingAlreadyShown");

    QXOnboardingViewController();
    ~QXOnboardingViewController() override;

    QWidget* contentView() override { return this; }
    using QXViewController::setMainModel;
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    std::shared_ptr<QXMainModelProtocol> model() const { return m_model.lock(); }

    static bool onboardingAlreadyShown();
    void setOnboardingAlreadyShown();
    // Empty when the file is missing or unreadable.
    static QVariantMap savedSettings();
    // The whole dictionary, atomically; false when it could not be written.
    static bool setSavedSettings(const QVariantMap& settings);
    static QString settingsPlistPath();

    // Loads the image the document was started with, or starts a new user off.
    void startTransitFromOnboarding();
    virtual void newUserTransitFromOnboarding() = 0;

protected:
    virtual void mainModelDidChange() { }

private:
    std::weak_ptr<QXMainModelProtocol> m_model;
};
