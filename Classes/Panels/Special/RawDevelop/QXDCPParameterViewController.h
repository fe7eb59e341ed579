#pragma once

#include "Classes/Panels/Effects/Params/QXParamViewController.h"
#include "Classes/Panels/Special/RawDevelop/QXUserDCPMenuItem.h"
#include "QXCore/Services/ImageIO/QXDCPHelper.h"
#include "QXCore/Services/ImageIO/QXExifInfo.h"

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QXASuperMenu;
class QXHistoryManagerProtocol;

// The camera-profile control of the RAW develop panel, bound to the develop layer's "Texture"
// parameter (type-5 data: the profile's path and name). Its button shows the profile and opens
// a menu: the built-in default, the system profiles of this camera, loading a profile from a
// DCP file or out of a DNG, the user's profiles (each with a delete button) and making the
// current profile this camera's default. The menu runs under the history's temporary mode, so
// opening and closing it without a choice changes nothing. It works only while it has a
// document (the host gives it one for RAW images).
class QXDCPParameterViewController : public QXParamViewController, public QXUserDCPMenuItemDelegate {
public:
    static inline const QString kDefaultProfileName = QStringLiteral("Zevrane Default");
    static inline const QString kQXDCPLastDirURLKey = QStringLiteral("QXDCPLastDirURLKey");
    static inline const QString kQXDCPDngLastDirURLKey = QStringLiteral("QXDCPDngLastDirURLKey");
    static inline const QString kSameNameAlert = QStringLiteral("DCP with the same name already exists");
    static inline const QString kExtractFailedAlert = QStringLiteral("Couldn't extract DCP from DNG");
    static inline const QString kNotAProfileAlert = QStringLiteral("The file is not a camera profile");
    using ExifGetter = std::function<std::optional<QXExifInfo>()>;

    explicit QXDCPParameterViewController(std::shared_ptr<QXIPParameter> parameter = nullptr, QWidget* parent = nullptr);
    ~QXDCPParameterViewController() override;

    QSizeF preferredContentSize() const override { return { 0, 26 }; }

    void setExifDataGetter(ExifGetter getter) { m_exifDataGetter = std::move(getter); }
    std::optional<QXExifInfo> getActiveLayerExif() const;
    // Replaces the document (nothing for none): its processor's updates are heard once its
    // image has loaded. The same document again changes nothing.
    void setMainModel(QObject* mainModel);

    QXAbstractButton* dcpButton() const { return m_dcpButton; }
    std::shared_ptr<QXASuperMenu> dcpMenu() const { return m_dcpMenu; }
    std::shared_ptr<QXSuperMenuItem> getSelectedMenuItem() const;

    void configureFromScratch();
    void reloadDCPMenu();
    void validateSelection();
    void dcpButtonAction();
    // The default, a system and a user profile entry: each chooses the entry's profile.
    void defaultProfileAction(const QXSuperMenuItem& item) { selectDCPActionHandler(item); }
    void systemDCPAction(const QXSuperMenuItem& item) { selectDCPActionHandler(item); }
    void userDCPAction(const QXSuperMenuItem& item) { selectDCPActionHandler(item); }
    void selectDCPActionHandler(const QXSuperMenuItem& item);
    void setParamOptionalDataWithPath(const QString& path, const QString& filename);
    QFileDialog* loadCustomDCPAction();
    QFileDialog* loadDCPFromDNGAction();
    // What the open panels' choices do; true when a profile was added and chosen.
    bool loadCustomDCPFromPath(const QString& path);
    bool loadDCPFromDNGAtPath(const QString& path);
    void setAsDefaultForThisCameraAction();
    bool showSystemDCPsFolderAction();
    void userDCPMenuItemDeleteDCP(QXUserDCPMenuItem& item, const QVariantMap& dcpInfo) override;
    // The removal behind the delete sheet's "Delete"; refused (false) for anything but a
    // regular profile file directly inside the user's profile folder.
    bool deleteUserDCP(const QVariantMap& dcpInfo, bool wasSelected);

protected:
    void viewDidLoad() override;
    void parameterOptionalDataDidChange(const QXNotification&) override;
    void parameterDidChange() override;

private:
    std::shared_ptr<QXHistoryManagerProtocol> historyManager() const;
    QList<QXDCPInfo> systemDCPs();
    void observeProcessor();
    void imageProcessorDidUpdate();
    void asyncShowAlertWithInformativeText(const QString& text);
    QFileDialog* showOpenPanelWithAllowedFileTypes(
        const QStringList& types, const QString& lastDirURLKey, std::function<bool(const QString&)> completion);
    bool addProfileFromSource(const QString& destinationName, const std::function<bool(const QString& destination)>& make);

    ExifGetter m_exifDataGetter;
    QXAbstractButton* m_dcpButton = nullptr;
    std::shared_ptr<QXASuperMenu> m_dcpMenu;
    std::optional<QList<QXDCPInfo>> m_systemDCPs;
    bool m_configuredFromScratch = false;
    QXNotificationObserver m_processorObserver;
    QXNotificationObserver m_loadObserver;
};
