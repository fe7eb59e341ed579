/*
 * Remembers in a property list file whether the onboarding was shown, and picks the way on when it
 * ends. The file is read again at each query, with no copy kept in memory.
 */
#include "Classes/Application/MainView/StartScreen/QXOnboardingViewController.h"

#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Platform/QXFileManager.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXPropertyList.h"

#include <QDir>

QXOnboardingViewController::QXOnboardingViewController() = default;
QXOnboardingViewController::~QXOnboardingViewController() = default;

void QXOnboardingViewController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // Stored before mainModelDidChange() runs, so that the hook finds the new model in place.
    m_model = mainModel;
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : nullptr);
    mainModelDidChange();
}

QString QXOnboardingViewController::settingsPlistPath()
{
    return QDir(qxfile::containerDirectory()).filePath(kSettingsFileName);
}

QVariantMap QXOnboardingViewController::savedSettings()
{
    const auto value = QXPropertyList::readFile(settingsPlistPath());
    // A file that can't be read counts as empty settings, so the onboarding then reads as not yet
    // shown.
    return value ? value->toMap() : QVariantMap();
}

bool QXOnboardingViewController::setSavedSettings(const QVariantMap& settings)
{
    // Creates the directory if it is absent, as on a first run.
    QDir().mkpath(qxfile::containerDirectory());
    QXError error;
    const bool written = QXPropertyList::writeFile(settingsPlistPath(), settings, QXPropertyList::Format::Xml, &error);
    if (!written)
        QXLOG(QStringLiteral("settings not written: %1").arg(error.localizedDescription()));
    return written;
}

bool QXOnboardingViewController::onboardingAlreadyShown()
{
    return savedSettings().value(kOnboardingAlreadyShownKey).toBool();
}

void QXOnboardingViewController::setOnboardingAlreadyShown()
{
    // The whole map is read and written back, so other keys in the file survive.
    QVariantMap settings = savedSettings();
    settings.insert(kOnboardingAlreadyShownKey, true);
    setSavedSettings(settings);
}

void QXOnboardingViewController::startTransitFromOnboarding()
{
    const auto document = model();
    // Only a document with an image path is loaded; no document or an empty path takes the new
    // user's way.
    if (document && !document->originalImagePath().isEmpty())
        document->loadModel();
    else
        newUserTransitFromOnboarding();
}
