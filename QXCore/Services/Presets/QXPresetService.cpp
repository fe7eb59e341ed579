/*
 * Answers queries about stored presets and carries out changes to them. Queries go back to the
 * groups on each call, and searches by uuid, name or content run through the presets of all
 * groups. savePreset(), deletePreset() and the pack installation change the disk first and post a
 * notification only once that has succeeded; renaming, importing, deleting a group and saving into
 * a given folder post none here. What stays between calls is the alert presenter, guarded by a
 * mutex, and the shared defaults, made on first use.
 */
#include "QXCore/Services/Presets/QXPresetService.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUUID.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Services/Presets/QXFavoritePresetService.h"
#include "QXCore/Services/Presets/QXPresetConstants.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <mutex>

namespace {

std::mutex presenterMutex;
// Being local to the function, the instance is built on first use, so it can be set even during
// static initialisation. Callers must hold presenterMutex while they use the reference.
QXPresetService::AlertPresenter& presenter()
{
    static QXPresetService::AlertPresenter instance;
    return instance;
}

// The notification carries the bare address of the preset, and nothing here keeps the object
// alive. Observers must not hold on to it: createPresetWithDic() passes a local that ends with the
// call.
void notify(const QXPreset& preset, const QString& name)
{
    QXNotificationCenter::defaultCenter().post(name, &preset);
}

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key, QString());
}

} // namespace

QXPresetService::Groups QXPresetService::loadGroups()
{
    return loadGroupsExcludingUserPresets(false);
}

QXPresetService::Groups QXPresetService::loadGroupsExcludingUserPresets(bool excludingUserPresets)
{
    return QXPresetGroup::allGroupsWithoutUserPresets(excludingUserPresets);
}

QXPresetService::Presets QXPresetService::loadPresetsFromGroupIdentifier(const QString& groupIdentifier)
{
    const auto group = QXPresetGroup::groupWithId(groupIdentifier);
    return group ? group->loadPresets() : Presets();
}

QXPresetService::Presets QXPresetService::allPresets()
{
    return allPresetsExcludingUser(false);
}

QXPresetService::Presets QXPresetService::allPresetsExcludingUser(bool excludingUser)
{
    Presets presets;
    for (const auto& group : loadGroupsExcludingUserPresets(excludingUser))
        presets += loadPresetsFromGroupIdentifier(group->identifier());
    return presets;
}

QXPresetService::Presets QXPresetService::sortPresets(const Presets& presets)
{
    Presets sorted = presets;
    // Lower priority numbers come first, then identifiers by character code, so "Z" sorts before
    // "a". Presets 1/"B", 0/"C", 1/"A" come out as "C", "A", "B"; those equal in both keep their
    // order. The list is a copy, but its pointers lead to the same presets.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        if (a->priority() != b->priority())
            return a->priority() < b->priority();
        return a->identifier() < b->identifier();
    });
    return sorted;
}

std::shared_ptr<QXPreset> QXPresetService::extractPresetWithUUID(const QString& uuid)
{
    // Without this an empty uuid would match the first preset that has none.
    if (uuid.isEmpty())
        return nullptr;
    for (const auto& preset : allPresets())
        if (preset->uuid() == uuid)
            return preset;
    return nullptr;
}

bool QXPresetService::isPresetNameAlreadyTaken(const QString& name)
{
    if (name.isEmpty())
        return true;
    const Presets presets = allPresets();
    return std::any_of(presets.cbegin(), presets.cend(),
                       [&](const auto& preset) { return preset->isAssociatedWithName(name); });
}

bool QXPresetService::hasPreset(const QXPreset& preset)
{
    const Presets presets = allPresets();
    return std::any_of(presets.cbegin(), presets.cend(),
                       [&](const auto& stored) { return stored->isEqualTo(preset); });
}

QString QXPresetService::createPresetWithDic(const QVariantMap& dictionary, QXError* error)
{
    // The type has to be exactly a list: a missing key, a map or an empty list all fail here,
    // before a preset is built.
    const QVariant layers = dictionary.value(QXPreset::kAdjustmentLayersKey);
    if (layers.typeId() != QMetaType::QVariantList || layers.toList().isEmpty()) {
        QXError::assign(error, QXError(QXPreset::ErrorDomain, QXPreset::SerializationFailed,
                                       QXPreset::kSerializationFailedText));
        return {};
    }
    QXPreset preset(dictionary);
    // Compared by isEqualTo() with the presets of all groups, shipped ones included; a match is
    // reported under the NameTaken code.
    if (hasPreset(preset)) {
        QXError::assign(error, QXError(QXPreset::ErrorDomain, QXPreset::NameTaken, QXPreset::kNameTakenText));
        return {};
    }
    // A failed write is no preset: the caller must not go on as if it were there.
    return savePreset(preset, error) ? preset.uuid() : QString();
}

// Unlike the overload above, this saves into the given folder, does not look for an equal stored
// preset and posts no notification, so the caller has to tell others about the new file.
QString QXPresetService::createPresetWithDic(const QVariantMap& dictionary, const QString& folder, QXError* error)
{
    const QVariant layers = dictionary.value(QXPreset::kAdjustmentLayersKey);
    if (layers.typeId() != QMetaType::QVariantList || layers.toList().isEmpty()) {
        QXError::assign(error, QXError(QXPreset::ErrorDomain, QXPreset::SerializationFailed,
                                       QXPreset::kSerializationFailedText));
        return {};
    }
    QXPreset preset(dictionary);
    QXError failure;
    if (!preset.saveAtFolder(folder, &failure)) {
        QXLOG(QStringLiteral("![preset saveAtFolder:%1 error:%2]").arg(folder, failure.localizedDescription()));
        QXError::assign(error, failure);
        return {};
    }
    return preset.uuid();
}

bool QXPresetService::savePreset(QXPreset& preset, QXError* error)
{
    // A local error collects the reason, so it can be logged even when the caller passes no
    // `error`.
    QXError failure;
    if (!preset.save(&failure)) {
        QXLOG(QStringLiteral("![preset save:%1] %2").arg(preset.identifier(), failure.localizedDescription()));
        QXError::assign(error, failure);
        return false;
    }
    // Posted after the write, so an observer that reads the group again finds the preset.
    notify(preset, kQXAddPresetNotification);
    return true;
}

bool QXPresetService::deletePreset(QXPreset& preset)
{
    QXError error;
    if (!preset.remove(&error)) {
        QXLOG(QStringLiteral("![preset remove:%1] %2").arg(preset.identifier(), error.localizedDescription()));
        return false;
    }
    notify(preset, kQXRemovePresetNotification);
    return true;
}

bool QXPresetService::updatePreset(QXPreset& preset, const QString& newName)
{
    QXError error;
    if (!preset.updateName(newName, &error)) {
        QXLOG(QStringLiteral("![preset updateName:%1 error:] %2").arg(newName, error.localizedDescription()));
        return false;
    }
    return true;
}

bool QXPresetService::deleteGroup(const QXPresetGroup& group)
{
    // Only folders of the container's store are ever removed.
    const QString folder = group.path();
    // The tests run left to right with the removal last, so it is reached only when none of them
    // refused. Both paths are cleaned so that "Presets/." also counts as the store's root, whose
    // removal would take every user group with it.
    if (folder.isEmpty() || !group.isInContainers() || QDir::cleanPath(folder) == QDir::cleanPath(QXPresetGroup::basicPath())
        || !QDir(folder).removeRecursively()) {
        QXLOG(QStringLiteral("![NSFileManager removeItemAtPath:%1] failed").arg(folder));
        return false;
    }
    return true;
}

bool QXPresetService::addPresetPackWithContentOfURL(const QString& packPath)
{
    QXError error;
    if (!QXPresetGroup::installGroupFromPackURL(packPath, &error)) {
        QXLOG(QStringLiteral("![QXPresetGroup installGroupFromPackURL:%1] %2").arg(packPath, error.localizedDescription()));
        return false;
    }
    QXNotificationCenter::defaultCenter().post(QXPresetPackDidAddNotification);
    return true;
}

bool QXPresetService::processPresetPackWithURL(const QString& packPath)
{
    const bool added = addPresetPackWithContentOfURL(packPath);
    QString message;
    QString informative;
    if (added) {
        // The alert shows the name up to the last point, so "Film.v2.zip" reads "Film.v2" although
        // its folder is "Film".
        QString packName = QFileInfo(packPath).fileName();
        const qsizetype point = packName.lastIndexOf(QLatin1Char('.'));
        if (point > 0)
            packName.truncate(point);
        message = localized(kPackAddedText).replace(QStringLiteral("%@"), packName);
        informative = localized(kPackAddedInformativeText);
    } else {
        message = localized(kPackFailedText);
        informative = localized(kPackFailedInformativeText) + QStringLiteral("\n\n") + localized(kPackFailedAdviceText)
            + kSupportEmailAddress + QLatin1Char('.');
    }
    // The presenter is copied under the lock and called after its release: a presenter that itself
    // calls setAlertPresenter() would otherwise wait for a mutex its own thread holds.
    AlertPresenter show;
    {
        std::lock_guard lock(presenterMutex);
        show = presenter();
    }
    if (show)
        show(message, informative, localized(kOKText));
    else
        QXLOG(message + QLatin1Char(' ') + informative);
    return added;
}

void QXPresetService::setAlertPresenter(AlertPresenter alertPresenter)
{
    std::lock_guard lock(presenterMutex);
    presenter() = std::move(alertPresenter);
}

// Runs in three stages: reject what is no preset, choose a free name in the user's folder, then
// detach the copy from its source before saving. The empty string stands for failure, since
// success returns the new uuid.
QString QXPresetService::importPresetWithPath(const QString& path, QXError* error)
{
    const auto fail = [&](qint64 code, const QString& text) {
        QXLOG(text);
        QXError::assign(error, QXError(ErrorDomain, code, text));
        return QString();
    };
    if (path.isEmpty())
        return fail(NotAPreset, QStringLiteral("No preset file was given"));
    auto preset = QXPreset::presetWithPath(path);
    if (!preset)
        return fail(NotAPreset, QStringLiteral("%1 cannot be read as a preset").arg(path));
    // Without adjustment layers the file would be saved as a preset that does nothing.
    const QVariant layers = preset->layersInfo().value(QXPreset::kAdjustmentLayersKey);
    if (layers.typeId() != QMetaType::QVariantList || layers.toList().isEmpty())
        return fail(NotAPreset, QStringLiteral("%1 holds no adjustment layers: it is not a preset").arg(path));
    const QString folder = QXPresetGroup::userFolder();
    if (folder.isEmpty())
        return fail(CannotImport, QStringLiteral("There is no folder for your presets"));
    QSet<QString> used;
    // Any kind of entry blocks a name, whatever its extension: an image "Warm.png" makes "Warm"
    // used. The identifier below is cut at its last point as well, so both sides compare alike.
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        used.insert(entry.completeBaseName());
    const qsizetype point = preset->identifier().lastIndexOf(QLatin1Char('.'));
    const QString base = point > 0 ? preset->identifier().left(point) : preset->identifier();
    QString candidate = base;
    // With "Warm" and "Warm 2" used, the loop stops at "Warm 3". `base` stays unchanged, so
    // numbers do not pile up as "Warm 2 3".
    for (int number = 2; used.contains(candidate); ++number)
        candidate = QStringLiteral("%1 %2").arg(base).arg(number);

    // The copy belongs to "Custom" and is a preset of its own, so it gets that
    // group and a new uuid; a plain file from outside keeps only the resources
    // that lie beside it.
    preset->updateIdentifierWithName(candidate);
    preset->setGroupIdentifier(QXPresetGroup::kUserGroupIdentifier);
    preset->generateNewUUID();
    if (!QFileInfo(path).isDir()) {
        // Edited as a local copy, so nothing changes in the preset until setLayersInfo() puts it
        // back.
        QVariantMap layers = preset->layersInfo();
        if (layers.contains(QXPreset::kCachedResourcesKey)) {
            QVariantMap kept;
            const QVariantMap cached = layers.value(QXPreset::kCachedResourcesKey).toMap();
            const QString sourceFolder = QFileInfo(path).absolutePath();
            for (auto it = cached.cbegin(); it != cached.cend(); ++it)
                if (qxfile::isInsideFolder(it.value().toString(), sourceFolder))
                    kept.insert(it.key(), it.value());
            layers.insert(QXPreset::kCachedResourcesKey, kept);
            preset->setLayersInfo(layers);
        }
    }
    QXError saveError;
    if (!preset->save(&saveError))
        return fail(CannotImport, QStringLiteral("%1 could not be saved: %2").arg(candidate, saveError.localizedDescription()));
    return preset->uuid();
}

bool QXPresetService::showFolder()
{
    const QString folder = QXPresetGroup::userFolder();
    return !folder.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool QXPresetService::showInFinderPreset(const QXPreset& preset)
{
    return qxfile::revealInFileManager(preset.path());
}

bool QXPresetService::setFavorite(bool favorite, const QString& presetUUID)
{
    return QXFavoritePresetService::setFavorite(favorite, presetUUID);
}

QVariantList QXPresetService::allGroupsPresetsInfo()
{
    QVariantList info;
    for (const auto& group : loadGroups()) {
        QVariantList entries;
        for (const auto& preset : sortPresets(loadPresetsFromGroupIdentifier(group->identifier())))
            entries.append(QVariantMap { { kInfoIdKey, preset->uuid() }, { kInfoNameKey, preset->name() } });
        info.append(group->identifier() == QXPresetGroup::kUserGroupIdentifier ? kUserPresetsTitle : group->name());
        // The result is flat: a title, then its presets, group after group. The QVariant makes the
        // list go in as one element; appended bare, its maps would be spliced in one by one and
        // break the pairs.
        info.append(QVariant(entries));
    }
    return info;
}

bool QXPresetService::storePresetsInfoToPath(const QString& path, QXError* error)
{
    if (path.isEmpty() || QFileInfo(path).isDir()) {
        QXError::assign(error, QXError(ErrorDomain, PathIsFolder, QStringLiteral("%1 is a folder").arg(path)));
        QXLOG(QStringLiteral("refusing to write the presets information to %1").arg(path));
        return false;
    }
    const QVariantList info = allGroupsPresetsInfo();
    // Serialised in full before the file is touched, so a failure here leaves an existing file as
    // it was.
    const QByteArray data = QXPropertyList::write(info, QXPropertyList::Format::Xml);
    if (data.isEmpty()) {
        QXError::assign(error, QXError(ErrorDomain, CannotSerialize, QStringLiteral("The presets information cannot be written")));
        // Each group takes two elements, so 6 elements are 3 groups.
        QXLOG(QStringLiteral("![NSPropertyListSerialization dataWithPropertyList:] failed for %1 groups").arg(info.size() / 2));
        return false;
    }
    return qxfile::atomicWrite(path, data, error);
}

QString QXPresetService::sharedDefaultsSuiteName(const QString& bundleIdentifier)
{
    // The suffix is removed wherever it occurs, so identifiers with and without it yield one name
    // and share one suite.
    QString name = kSharedDefaultsSuiteFormat.arg(bundleIdentifier);
    name.remove(kPhotoExtensionSuffix);
    return name;
}

QXUserDefaults& QXPresetService::presetsSharedDefaults()
{
    // Made once, on the first call, even when several threads arrive together. The object is never
    // deleted, so the reference stays valid until the process ends.
    static QXUserDefaults* defaults = [] {
        QString identifier = QXPresetConstants::applicationInfoDictionary().value(kBundleIdentifierKey).toString();
        if (identifier.isEmpty())
            identifier = QCoreApplication::applicationName();
        auto* made = new QXUserDefaults(qxfile::containerDirectory() + QLatin1Char('/') + sharedDefaultsSuiteName(identifier));
        made->synchronize();
        return made;
    }();
    return *defaults;
}
