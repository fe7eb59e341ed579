/*
 * Represents a named group of presets, either a user folder whose files are listed from disk or a
 * shipped entry that brings its own list of names. The names are held without extension;
 * presetPaths() turns them into paths and loadPresets() reads those into fresh objects, adding
 * favourite marks and repairing repeated uuids. Each group with a place to watch owns a folder
 * monitor, replaced when the path changes, whose reports are passed on to the group's observers.
 */
#include "QXCore/Services/Presets/QXPresetGroup.h"

#include "Frameworks/QXClasses/QXFileManagerAdditions.h"
#include "Frameworks/QXClasses/QXFoldersMonitor.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"
#include "QXCore/Services/Presets/QXFavoritePresetService.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetConstants.h"
#include "QXCore/Services/Presets/QXPresetGroupModelObservingProtocol.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

namespace {

// A uuid that depends only on the group and the file name, so a preset that
// cannot be rewritten still gets the same repaired uuid on every load.
QString stableUUID(const QString& groupIdentifier, const QString& identifier, const QString& oldUUID)
{
    // This constant and the make-up of the key must stay as they are: changing either gives every
    // repaired preset that could not be saved a different uuid.
    static const QUuid space = QUuid::fromString(QStringLiteral("{6f3c8a52-2f7e-4a3e-9a0c-5d1e8b7f4c21}"));
    // The old uuid is part of the key, so the result differs both from file to file in a group and
    // when the stored uuid changes.
    const QString key = groupIdentifier + QLatin1Char('/') + identifier + QLatin1Char('/') + oldUUID;
    return QUuid::createUuidV5(space, key).toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

QXPresetGroup::QXPresetGroup(const QString& path, const QString& realName)
{
    // The identifier is still empty when this starts the monitor, so only the folder itself is
    // watched. collectFilenames() needs the path and therefore comes last.
    setPath(path);
    const QString name = realName.isEmpty() ? QFileInfo(path).fileName() : realName;
    m_identifier = name;
    m_name = name;
    m_editable = true;
    collectFilenames();
}

QXPresetGroup::QXPresetGroup(const QVariantMap& dictionary)
{
    m_identifier = dictionary.value(kIdentifierKey).toString();
    m_name = dictionary.value(kNameKey).toString();
    m_filenames = dictionary.value(kPresetsIdentifierKey).toStringList();
    m_editable = dictionary.value(kEditableKey).toBool();
    // Set last, because the monitor started here also watches the bundle folder named after the
    // identifier.
    setPath(bundleEntryFolder(dictionary));
}

QXPresetGroup::~QXPresetGroup()
{
    // The monitor holds this group as an observer, so it is stopped and detached before the group
    // goes away.
    setContentObserver(nullptr);
}

QString QXPresetGroup::bundlePath()
{
    return QXBundle::appBundle().pathForResource(kPresetsFolderName);
}

QList<std::shared_ptr<QXPresetGroup>> QXPresetGroup::bundleGroups()
{
    QList<std::shared_ptr<QXPresetGroup>> groups;
    for (const QVariantMap& entry : bundleGroupEntries())
        groups.append(std::make_shared<QXPresetGroup>(entry));
    return groups;
}

QList<std::shared_ptr<QXPresetGroup>> QXPresetGroup::userGroupsWithoutUserPresets(bool withoutUserPresets)
{
    userFolder();
    QList<std::shared_ptr<QXPresetGroup>> groups;
    for (const auto& [folder, name] : validUserGroupFolders())
        if (!(withoutUserPresets && name == kUserGroupIdentifier))
            groups.append(std::make_shared<QXPresetGroup>(folder, name));
    return groups;
}

QList<std::shared_ptr<QXPresetGroup>> QXPresetGroup::allGroupsWithoutUserPresets(bool withoutUserPresets)
{
    // User groups come first, the shipped ones after them.
    return userGroupsWithoutUserPresets(withoutUserPresets) + bundleGroups();
}

std::shared_ptr<QXPresetGroup> QXPresetGroup::groupWithId(const QString& identifier)
{
    const auto location = locateGroup(identifier);
    if (!location)
        return nullptr;
    // A bundle entry carries its own name list and editable flag; a group found without one is
    // built from its folder and is editable.
    if (!location->bundleEntry.isEmpty())
        return std::make_shared<QXPresetGroup>(location->bundleEntry);
    return std::make_shared<QXPresetGroup>(location->folder, location->name);
}

void QXPresetGroup::setPath(const QString& path)
{
    // Setting the same path again keeps the running monitor.
    if (path == m_path)
        return;
    m_path = path;
    refreshContentObserver();
}

// Takes ownership of the new monitor. The old one is stopped and detached before the assignment
// destroys it; a null monitor just ends the watching.
void QXPresetGroup::setContentObserver(std::unique_ptr<QXFoldersMonitor> monitor)
{
    if (monitor.get() == m_contentObserver.get())
        return;
    if (m_contentObserver) {
        m_contentObserver->stopObserving();
        m_contentObserver->removeObserver(this);
    }
    m_contentObserver = std::move(monitor);
    if (m_contentObserver) {
        // The group is registered before the start, so the first report already reaches it.
        m_contentObserver->addObserver(this);
        m_contentObserver->startObserving();
    }
}

void QXPresetGroup::refreshContentObserver()
{
    QStringList paths;
    if (!m_path.isEmpty())
        paths << m_path;
    if (!m_identifier.isEmpty() && !bundlePath().isEmpty())
        paths << bundlePath() + QLatin1Char('/') + m_identifier;
    if (paths.isEmpty()) {
        setContentObserver(nullptr);
        return;
    }
    setContentObserver(std::make_unique<QXFoldersMonitor>(
        paths, QStringList { QXPresetConstants::presetFileExtension() }, QXFoldersMonitor::DefaultLatency));
}

void QXPresetGroup::foldersMonitor(QXFoldersMonitor*, const QStringList&)
{
    // Passes the news on without listing the folder again: the names held here stay those of
    // construction.
    notifyObserversWithSelector<QXPresetGroupModelObservingProtocol>(
        [this](auto& observer) { observer.didChangePresetGroupContents(this); });
}

void QXPresetGroup::collectFilenames()
{
    m_filenames.clear();
    const QString extension = QXPresetConstants::presetFileExtension();
    QDir folder(m_path);
    // Folders are listed along with files because a preset with resources is a package folder.
    QStringList names = folder.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : names) {
        const QFileInfo info(entry);
        // "Warm.v2.zvp" is kept as "Warm.v2", to which presetPaths() adds the extension again.
        // Entries with a leading point are passed over.
        if (info.suffix() == extension && !entry.startsWith(QLatin1Char('.')))
            m_filenames.append(info.completeBaseName());
    }
}

bool QXPresetGroup::isInContainers() const
{
    return QXPresetGroupFolders::isInContainers(m_path);
}

QStringList QXPresetGroup::presetPaths() const
{
    QStringList paths;
    const QString extension = QXPresetConstants::presetFileExtension();
    QString folder = m_path;
    // Without a folder of its own, a group falls back to the bundle folder named after its
    // identifier.
    if (folder.isEmpty() && !m_identifier.isEmpty() && !bundlePath().isEmpty())
        folder = bundlePath() + QLatin1Char('/') + m_identifier;
    if (folder.isEmpty())
        return paths;
    for (const QString& name : m_filenames) {
        const QString fileName = QStringLiteral("%1.%2").arg(name, extension);
        // Names of a shipped list stay inside the group's folder too.
        if (qxfile::isPlainFileName(fileName))
            paths << folder + QLatin1Char('/') + fileName;
    }
    return paths;
}

QList<std::shared_ptr<QXPreset>> QXPresetGroup::loadPresets() const
{
    QList<std::shared_ptr<QXPreset>> presets;
    quint8 counter = 0;
    for (const QString& presetPath : presetPaths()) {
        auto preset = QXPreset::presetWithPath(presetPath);
        // Counted before the load is checked, so an unreadable preset leaves a gap: with the
        // second of three unreadable, the others get 0 and 2. The count is one byte and starts
        // again at 0 after 255.
        const quint8 position = counter++;
        if (!preset)
            continue;
        preset->setIsFavorite(QXFavoritePresetService::isFavoritePresetWithUUID(preset->uuid()));
        // In a group that cannot be edited the order of the name list sets the priority; elsewhere
        // the stored value stands.
        if (!m_editable)
            preset->setPriority(position);
        presets.append(preset);
    }
    // The first preset with a given uuid keeps it and later ones get a derived uuid. That one is
    // noted as seen too, so further presets are checked against it.
    QSet<QString> seen;
    for (const auto& preset : presets) {
        if (!seen.contains(preset->uuid())) {
            seen.insert(preset->uuid());
            continue;
        }
        preset->setUuid(stableUUID(m_identifier, preset->identifier(), preset->uuid()));
        seen.insert(preset->uuid());
        preset->save();
    }
    return presets;
}
