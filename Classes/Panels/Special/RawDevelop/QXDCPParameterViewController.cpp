/*
 * Lets the user choose a camera profile for an effect parameter through a button and its menu.
 * Picking an entry, loading a profile file and extracting one from a DNG all end in
 * setParamOptionalDataWithPath, which stores path and name in the parameter's optional data. The
 * check mark and the button title are then worked out from that data, so the parameter holds the
 * choice and the menu only shows it. The menu is rebuilt whole when the data, the image processor
 * or the user's profiles change, and validateSelection has to follow each rebuild because new
 * items carry no mark.
 */
#include "Classes/Panels/Special/RawDevelop/QXDCPParameterViewController.h"

#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Panels/Special/Common/QXOpenFilePanel.h"
#include "Classes/Panels/Special/Common/QXTemporaryHistoryMenu.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXUserDefaults.h"
#include "Platform/UI/QXAlert.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"
#include "ravx/metadata/DcpProfile.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// An item whose represented object is not a map gives an empty string, since toMap then returns an
// empty map.
QString nameOf(const QXSuperMenuItem& item)
{
    return item.representedObject().toMap().value(QXDCPHelper::NameKey).toString();
}

// The default profile is an entry like the others, with an empty path and the untranslated name.
// Keeping the name untranslated lets a stored choice match whatever the interface language is.
QXDCPInfo defaultEntry()
{
    return { { QXDCPHelper::PathKey, QString() }, { QXDCPHelper::NameKey, QXDCPParameterViewController::kDefaultProfileName } };
}

} // namespace

QXDCPParameterViewController::QXDCPParameterViewController(std::shared_ptr<QXIPParameter> parameter, QWidget* parent)
    : QXParamViewController(std::move(parameter), parent)
{ }

QXDCPParameterViewController::~QXDCPParameterViewController() = default;

void QXDCPParameterViewController::viewDidLoad()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    m_dcpButton = new QXAbstractButton(this);
    m_dcpButton->setFixedHeight(22);
    m_dcpButton->setText(QXSLocalization::localizedStringForKey(kDefaultProfileName));
    // The pushed look is set by hand here and taken back by the callback that reloadDCPMenu passes
    // to qxtemporaryhistorymenu::prepare.
    connect(m_dcpButton, &QAbstractButton::clicked, this, [this] {
        m_dcpButton->setPushed(true);
        dcpButtonAction();
    });
    column->addWidget(m_dcpButton);
    // A setMainModel call that came before the view was loaded left the menu unbuilt, so it is
    // tried again here, after the button exists to receive its title.
    configureFromScratch();
}

std::optional<QXExifInfo> QXDCPParameterViewController::getActiveLayerExif() const
{
    return m_exifDataGetter ? m_exifDataGetter() : std::nullopt;
}

// Setting the same model again returns early and keeps the observers and the cached profiles. For
// another model all three are dropped before anything else, as they belong to the previous
// document and its camera.
void QXDCPParameterViewController::setMainModel(QObject* mainModel)
{
    if (mainModel == this->mainModel())
        return;
    QXParamViewController::setMainModel(mainModel);
    m_processorObserver.reset();
    m_loadObserver.reset();
    m_systemDCPs.reset();
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel);
    if (!document)
        return;
    const auto processor = document->imageProcessor();
    // A loaded processor can be observed at once. Otherwise the work waits for the document's load
    // notification, because the processor and the layer's camera data may not be there yet.
    if (processor && processor->isLoaded()) {
        observeProcessor();
        configureFromScratch();
        return;
    }
    QPointer<QXDCPParameterViewController> guard(this);
    m_loadObserver = QXNotificationObserver(QXDocumentNotification::loadCompleted(),
        document->documentObject(), whileAlive(guard, [](auto* self, const QXNotification&) {
            // One completed load is enough, so the observer ends itself before the processor is
            // observed and the menu is built.
            self->m_loadObserver.reset();
            self->observeProcessor();
            self->configureFromScratch();
        }));
}

void QXDCPParameterViewController::observeProcessor()
{
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto processor = document ? document->imageProcessor() : nullptr;
    // The old observer goes before the null check, so a document without a processor leaves
    // nothing observed.
    m_processorObserver.reset();
    if (!processor)
        return;
    QPointer<QXDCPParameterViewController> guard(this);
    m_processorObserver = QXNotificationObserver(QXRavxProcessor::kQXImageProcessorDidUpdate, processor.get(),
        whileAlive(guard, [](auto* self, const QXNotification&) { self->imageProcessorDidUpdate(); }));
}

// The menu is rebuilt before the selection is validated; the other way round, the marks would be
// set on items that are about to be replaced.
void QXDCPParameterViewController::parameterOptionalDataDidChange(const QXNotification& notification)
{
    QXParamViewController::parameterOptionalDataDidChange(notification);
    reloadDCPMenu();
    validateSelection();
}

void QXDCPParameterViewController::parameterDidChange()
{
    QXParamViewController::parameterDidChange();
    validateSelection();
}

// Builds the menu once in the controller's life. The flag is set only after the view is loaded, so
// a call that comes too early does not use up that one chance.
void QXDCPParameterViewController::configureFromScratch()
{
    if (m_configuredFromScratch || !isViewLoaded())
        return;
    m_configuredFromScratch = true;
    reloadDCPMenu();
    validateSelection();
}

void QXDCPParameterViewController::imageProcessorDidUpdate()
{
    // The cache must be emptied before the rebuild, since reloadDCPMenu asks systemDCPs and would
    // otherwise get the list found for the earlier camera data.
    m_systemDCPs.reset();
    reloadDCPMenu();
    validateSelection();
}

std::shared_ptr<QXHistoryManagerProtocol> QXDCPParameterViewController::historyManager() const
{
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
    return document ? document->historyManager() : nullptr;
}

QList<QXDCPInfo> QXDCPParameterViewController::systemDCPs()
{
    // The list is looked up on first use and kept, even when it is empty because there is no
    // camera data or no match. Only a reset of m_systemDCPs, in setMainModel or
    // imageProcessorDidUpdate, makes it look again.
    if (!m_systemDCPs) {
        const auto exif = getActiveLayerExif();
        m_systemDCPs = exif ? QXDCPHelper::getSystemDCPsForCameraName(exif->cameraName(), exif->cameraModel()).value_or(QList<QXDCPInfo> {})
                            : QList<QXDCPInfo> {};
    }
    return *m_systemDCPs;
}

// ---- the menu

void QXDCPParameterViewController::reloadDCPMenu()
{
    // The new menu is built aside and replaces m_dcpMenu at the end. The default profile must stay
    // its first item: validateSelection and deleteUserDCP both take the front item as the fallback
    // choice.
    auto menu = std::make_shared<QXASuperMenu>();
    QXSuperMenuSettings settings = QXSuperMenuSettingsApplicationStyle::applicationToolBarStyle();
    QXSuperMenuItemSettings items = settings.menuItemSettings();
    items.setRightMargin(37);
    items.setLeftMargin(22);
    items.setSeparatorHeight(12);
    settings.setMenuItemSettings(items);
    settings.setApplyOnMouseOver(true);
    menu->setSettings(settings);
    QPointer<QXDCPParameterViewController> guard(this);
    // Adds a clickable entry. The action is wrapped in whileAlive, which is why the run callbacks
    // below use guard without testing it. The profile map becomes the represented object that
    // marking and selecting read later.
    const auto entry = [&](const QString& title, const QVariant& profile, std::function<void(QXSuperMenuItem&)> run) {
        auto item = std::make_shared<QXAppStyleMenuItem>(title);
        item->setSettings(settings.menuItemSettings());
        item->setRepresentedObject(profile);
        item->setAction(whileAlive(guard, [run](auto*, QXSuperMenuItem& chosen) { run(chosen); }));
        menu->addItem(item);
        return item;
    };
    // Section titles are items that cannot be chosen: disabled now, and with a validator that
    // answers false so that validation does not enable them again.
    const auto header = [&](const QString& title) {
        auto item = std::make_shared<QXAppStyleMenuItem>(title);
        item->setSettings(settings.menuItemSettings());
        item->setEnabled(false);
        item->setValidator([](QXSuperMenuItem&) { return false; });
        menu->addItem(item);
    };
    entry(QXSLocalization::localizedStringForKey(kDefaultProfileName), defaultEntry(),
        [guard](QXSuperMenuItem& item) { guard->defaultProfileAction(item); });
    menu->addItem(QXSuperMenuItem::separatorItem());
    const QList<QXDCPInfo> system = systemDCPs();
    // Title and closing separator are added only together with entries. With no system profiles
    // the menu goes from the default entry and its separator straight to the load commands,
    // without two separators in a row.
    if (!system.isEmpty()) {
        header(QStringLiteral("EXTERNAL PROFILES"));
        for (const QXDCPInfo& profile : system)
            entry(profile.value(QXDCPHelper::NameKey).toString(), profile,
                [guard](QXSuperMenuItem& item) { guard->systemDCPAction(item); });
        menu->addItem(QXSuperMenuItem::separatorItem());
    }
    // Commands get an empty represented object, so validateSelection can tell them from profiles
    // and leaves them unmarked.
    entry(QXSLocalization::localizedStringForKey(QStringLiteral("Load Custom DCP Profile…")), {},
        [guard](QXSuperMenuItem&) { guard->loadCustomDCPAction(); });
    entry(QXSLocalization::localizedStringForKey(QStringLiteral("Load DCP Profile From DNG…")), {},
        [guard](QXSuperMenuItem&) { guard->loadDCPFromDNGAction(); });
    menu->addItem(QXSuperMenuItem::separatorItem());
    const QList<QXDCPInfo> user = QXDCPHelper::userDCPs();
    if (!user.isEmpty()) {
        header(QStringLiteral("RECENT PROFILES"));
        for (const QXDCPInfo& profile : user) {
            // User profiles have their own item class because they can be deleted. The delegate
            // set below brings a delete request back to userDCPMenuItemDeleteDCP.
            auto item = std::make_shared<QXUserDCPMenuItem>(profile.value(QXDCPHelper::NameKey).toString(),
                whileAlive(guard, [](auto* self, QXSuperMenuItem& chosen) { self->userDCPAction(chosen); }));
            item->setSettings(settings.menuItemSettings());
            item->setRepresentedObject(profile);
            item->setDelegate(this);
            menu->addItem(item);
        }
        menu->addItem(QXSuperMenuItem::separatorItem());
    }
    entry(QXSLocalization::localizedStringForKey(QStringLiteral("Set as Default for This Camera")), {},
        [guard](QXSuperMenuItem&) { guard->setAsDefaultForThisCameraAction(); });

    // The history manager is passed as a getter, so it is looked up when needed and follows a
    // change of the main model; it is null once the controller is gone.
    qxtemporaryhistorymenu::prepare(
        *menu, [guard] { return guard ? guard->historyManager() : nullptr; },
        whileAlive(guard, [](auto* self) {
            if (self->m_dcpButton)
                self->m_dcpButton->setPushed(false);
        }));
    // A menu still on screen is closed before it is replaced, as this controller would no longer
    // hold it and its items would show the old lists.
    if (m_dcpMenu && m_dcpMenu->isShown())
        m_dcpMenu->close();
    m_dcpMenu = menu;
}

// Marks the items and titles the button from the parameter's optional data. Matching goes by name
// alone; the path plays no part. For stored name "Studio", an item whose map has the name "Studio"
// is turned on and the others off.
void QXDCPParameterViewController::validateSelection()
{
    if (!m_dcpMenu)
        return;
    const auto p = parameter();
    const auto data = p ? p->optionalData() : nullptr;
    const QString name = data ? data->toMap().value(QXIPParameter::kQXParameterOptionalDataOrigFileNameKey).toString() : QString();
    bool anyOn = false;
    for (const auto& item : m_dcpMenu->items()) {
        // The type test comes first because a command gives an empty name, which would equal a
        // stored entry that has no name.
        const bool on = data && item->representedObject().typeId() == QMetaType::QVariantMap && nameOf(*item) == name;
        item->setState(on ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
        anyOn = anyOn || on;
    }
    if (!m_dcpButton)
        return;
    // The stored name is shown even when no item matches it, for example when the profile is no
    // longer listed. Only the default name is translated; other names come from files and are
    // shown as they are.
    if (data) {
        m_dcpButton->setText(name == kDefaultProfileName ? QXSLocalization::localizedStringForKey(name) : name);
        return;
    }
    // Without optional data the default profile counts as chosen, so the first item is marked
    // although nothing is written to the parameter.
    if (!m_dcpMenu->items().empty()) {
        const auto& first = m_dcpMenu->items().front();
        first->setState(QXSuperMenuItem::OnState);
        m_dcpButton->setText(first->title());
    }
}

// Returns the first marked item in menu order, or null when there is no menu or the stored name
// matches no entry. It depends on the marks left by validateSelection.
std::shared_ptr<QXSuperMenuItem> QXDCPParameterViewController::getSelectedMenuItem() const
{
    if (m_dcpMenu)
        for (const auto& item : m_dcpMenu->items())
            if (item->state() == QXSuperMenuItem::OnState)
                return item;
    return nullptr;
}

void QXDCPParameterViewController::dcpButtonAction()
{
    if (m_dcpMenu && m_dcpButton)
        m_dcpMenu->show(m_dcpButton);
}

// Translates between two sets of keys: the item's map uses the QXDCPHelper keys, the parameter's
// optional data those of QXIPParameter.
void QXDCPParameterViewController::selectDCPActionHandler(const QXSuperMenuItem& item)
{
    const QVariantMap profile = item.representedObject().toMap();
    setParamOptionalDataWithPath(profile.value(QXDCPHelper::PathKey).toString(), profile.value(QXDCPHelper::NameKey).toString());
}

void QXDCPParameterViewController::setParamOptionalDataWithPath(const QString& path, const QString& filename)
{
    const auto p = parameter();
    // An empty path is accepted, as it stands for the default profile. An empty name is refused,
    // because the name is what validateSelection matches on.
    if (!p || filename.isEmpty())
        return;
    p->setOptionalData(QVariantMap { { QXIPParameter::kQXParameterOptionalDataPathKey, path },
                           { QXIPParameter::kQXParameterOptionalDataOrigFileNameKey, filename } },
        QXIPParameter::OptionalDataFileInfo);
}

// ---- loading, extracting, defaults, deleting

void QXDCPParameterViewController::asyncShowAlertWithInformativeText(const QString& text)
{
    // The alert is queued, not shown at once, because callers can be running inside the completion
    // of the open panel. The window is asked for when the alert runs, and nothing is shown if the
    // controller is gone by then.
    QPointer<QXDCPParameterViewController> guard(this);
    qxdispatch::asyncMain(whileAlive(guard, [text](auto* self) {
        QXAlert::beginSheetModalForWindow(self->window(), QString(),
            QXSLocalization::localizedStringForKey(text),
            { QXSLocalization::localizedStringForKey(QStringLiteral("OK")) });
    }));
}

QFileDialog* QXDCPParameterViewController::showOpenPanelWithAllowedFileTypes(
    const QStringList& types, const QString& lastDirURLKey, std::function<bool(const QString&)> completion)
{
    // Without a folder for user profiles a chosen file could not be stored, so no panel is opened
    // and the caller gets null.
    if (QXDCPHelper::userDCPsPath().isEmpty())
        return nullptr;
    const QString stored = QXUserDefaults::standard().stringForKey(lastDirURLKey);
    QPointer<QXDCPParameterViewController> guard(this);
    return qxopenfilepanel::beginSheet(this, QString(), types,
        qxopenfilepanel::startDirectoryForLocation(stored),
        whileAlive(
            guard, [lastDirURLKey, completion = std::move(completion)](auto*, std::optional<QString> path) {
                // A cancelled panel gives no path. The starting folder is remembered only after
                // the completion has succeeded, so a file that was refused does not change it.
                if (!path || !completion(*path))
                    return;
                QXUserDefaults::standard().setValue(
                    lastDirURLKey, QUrl::fromLocalFile(QFileInfo(*path).absolutePath()).toString());
                QXUserDefaults::standard().synchronize();
            }));
}

QFileDialog* QXDCPParameterViewController::loadCustomDCPAction()
{
    QPointer<QXDCPParameterViewController> guard(this);
    return showOpenPanelWithAllowedFileTypes({ QXDCPHelper::Extension }, kQXDCPLastDirURLKey,
        [guard](const QString& path) { return guard && guard->loadCustomDCPFromPath(path); });
}

// Uses its own defaults key, so the folder last used for DNG files is remembered apart from the
// one for profile files.
QFileDialog* QXDCPParameterViewController::loadDCPFromDNGAction()
{
    QPointer<QXDCPParameterViewController> guard(this);
    return showOpenPanelWithAllowedFileTypes({ QStringLiteral("dng") }, kQXDCPDngLastDirURLKey,
        [guard](const QString& path) { return guard && guard->loadDCPFromDNGAtPath(path); });
}

// Common route for a new user profile: work out the destination, let make create the file there,
// then refresh and select it. When make returns false nothing is reloaded or selected, and telling
// the user why is left to make. A source named "Studio.v2.dng" arrives here as "Studio.v2",
// because completeBaseName cuts only the last suffix.
bool QXDCPParameterViewController::addProfileFromSource(
    const QString& destinationName, const std::function<bool(const QString& destination)>& make)
{
    const QString folder = QXDCPHelper::userDCPsPath();
    // Only the base name of the chosen file is taken: it stays one file in the folder.
    const QString name = qxfile::plainFileNameFrom(destinationName);
    if (folder.isEmpty() || name.isEmpty())
        return false;
    const QString destination = folder + u'/' + name + u'.' + QXDCPHelper::Extension;
    // The link test is needed besides exists, which follows links and reports one with a missing
    // target as absent. A name already taken is refused with an alert, so an existing profile is
    // not overwritten.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
        asyncShowAlertWithInformativeText(kSameNameAlert);
        return false;
    }
    if (!make(destination))
        return false;
    // The order matters: the helper rereads the folder, the menu is built from that list, and only
    // then is the parameter set, so the new profile already has an item to mark.
    QXDCPHelper::reloadUserDCPs();
    reloadDCPMenu();
    setParamOptionalDataWithPath(destination, name);
    return true;
}

bool QXDCPParameterViewController::loadCustomDCPFromPath(const QString& path)
{
    return addProfileFromSource(QFileInfo(path).completeBaseName(), [this, path](const QString& destination) {
        // Read through the engine's bounded reader first: only a real profile is copied.
        std::string why;
        if (!ravx::readDcpFile(QFile::encodeName(path).toStdString(), &why)) {
            QXLOG(QStringLiteral("%1 is not a camera profile: %2").arg(path, QString::fromStdString(why)));
            asyncShowAlertWithInformativeText(kNotAProfileAlert);
            return false;
        }
        // The helper wants a name, not a path, so the name is taken back from the destination;
        // that is the one already reduced to a plain file name. An empty result counts as failure.
        return !QXDCPHelper::copyDcpAtPath(path, QFileInfo(destination).completeBaseName()).isEmpty();
    });
}

bool QXDCPParameterViewController::loadDCPFromDNGAtPath(const QString& path)
{
    return addProfileFromSource(QFileInfo(path).completeBaseName(), [this, path](const QString& destination) {
        if (QXImageUtils::extractDcpFromDng(path, destination))
            return true;
        QXLOG(QStringLiteral("no camera profile could be taken out of %1").arg(path));
        asyncShowAlertWithInformativeText(kExtractFailedAlert);
        return false;
    });
}

// Stores the marked profile as the default for the active layer's camera. Nothing happens without
// a marked profile or without camera data. The map is written with the parameter's keys, the same
// form setParamOptionalDataWithPath gives the optional data. If the default entry is marked, an
// empty path is stored.
void QXDCPParameterViewController::setAsDefaultForThisCameraAction()
{
    const auto selected = getSelectedMenuItem();
    const auto exif = getActiveLayerExif();
    if (!selected || selected->representedObject().typeId() != QMetaType::QVariantMap || !exif)
        return;
    const QVariantMap profile = selected->representedObject().toMap();
    QXDCPHelper::setAsDefaultDcpInfo(
        QXDCPInfo { { QXIPParameter::kQXParameterOptionalDataPathKey, profile.value(QXDCPHelper::PathKey).toString() },
            { QXIPParameter::kQXParameterOptionalDataOrigFileNameKey, profile.value(QXDCPHelper::NameKey).toString() } },
        exif->cameraName(), exif->cameraModel());
}

bool QXDCPParameterViewController::showSystemDCPsFolderAction()
{
    const QString folder = QXDCPHelper::systemDCPsPath();
    if (folder.isEmpty())
        return false;
    // The folder goes to the desktop as a file URL: nothing is run by name.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return true;
    QXLOG(QStringLiteral("cannot open the camera profiles folder %1").arg(folder));
    return false;
}

void QXDCPParameterViewController::userDCPMenuItemDeleteDCP(QXUserDCPMenuItem& item, const QVariantMap& dcpInfo)
{
    const QString path = dcpInfo.value(QXDCPHelper::PathKey).toString();
    if (path.isEmpty() || !QFileInfo(path).exists())
        return;
    // The state is read now and the profile map copied into the callback, because the answer comes
    // later, when the menu and this item may have been replaced.
    const bool wasSelected = item.state() == QXSuperMenuItem::OnState;
    if (m_dcpMenu)
        m_dcpMenu->close();
    const QString message = QStringLiteral("%1 '%2'?").arg(
        QXSLocalization::localizedStringForKey(QStringLiteral("Are you sure you want to delete")),
        dcpInfo.value(QXDCPHelper::NameKey).toString());
    QPointer<QXDCPParameterViewController> guard(this);
    QXAlert::beginSheetModalForWindow(window(), message, QString(),
        { QXSLocalization::localizedStringForKey(QStringLiteral("Delete")),
            QXSLocalization::localizedStringForKey(QStringLiteral("Cancel")) },
        whileAlive(guard, [dcpInfo, wasSelected](auto* self, int button) {
            // The button number follows the list above: 0 is Delete, 1 is Cancel. Any answer other
            // than 0 keeps the file.
            if (button == 0)
                self->deleteUserDCP(dcpInfo, wasSelected);
        }));
}

// Checks the file afresh instead of relying on the earlier test, since the disk can change while
// the question is open. False means that nothing was deleted.
bool QXDCPParameterViewController::deleteUserDCP(const QVariantMap& dcpInfo, bool wasSelected)
{
    const QString folder = QXDCPHelper::userDCPsPath();
    const QString path = dcpInfo.value(QXDCPHelper::PathKey).toString();
    // The file must lie directly in the folder: with the folder /u/dcp, a profile in /u/dcp/old is
    // refused because its parent differs. Both sides are compared in canonical form, so a folder
    // reached through a link still matches. The case of the file's suffix does not matter.
    const QFileInfo file(path);
    // Only a plain profile file of the user's folder: never a link, nor anything a stored
    // entry names elsewhere.
    const bool ours = !folder.isEmpty() && file.isFile() && !file.isSymLink()
        && file.suffix().toLower() == QXDCPHelper::Extension
        && QFileInfo(file.canonicalPath()).canonicalFilePath() == QFileInfo(folder).canonicalFilePath();
    if (!ours) {
        QXLOG(QStringLiteral("not deleting %1: not a profile file of %2").arg(path, folder));
        return false;
    }
    if (!QFile::remove(path)) {
        QXLOG(QStringLiteral("cannot delete %1").arg(path));
        return false;
    }
    QXDCPHelper::reloadUserDCPs();
    reloadDCPMenu();
    // If the deleted profile was in use, the front item, the default profile, is selected so that
    // the parameter stops naming a file that is gone.
    if (wasSelected && m_dcpMenu && !m_dcpMenu->items().empty())
        selectDCPActionHandler(*m_dcpMenu->items().front());
    // The rebuilt items are unmarked, so the marks are set again, also when another profile was
    // the selected one.
    validateSelection();
    return true;
}
