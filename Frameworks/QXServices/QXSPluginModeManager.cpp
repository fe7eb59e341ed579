/*
 * Turns the command line into plug-in-mode state and carries the result back to the host. The
 * constructor parses the arguments and then reads the preset file they name; the title and
 * save-path queries answer from that state. To finish, a caller stores any project data first and
 * then calls applyPluginMode, which writes the preset file, or calls cancelEditImage, which writes
 * nothing and ends the application.
 */
#include "Frameworks/QXServices/QXSPluginModeManager.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXPropertyList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QVariantMap>

namespace {
// Holds the replacement for the way the application ends; while it is empty, terminateApplication
// uses its queued quit.
QXSPluginModeManager::Terminator& terminator()
{
    static QXSPluginModeManager::Terminator shared;
    return shared;
}
} // namespace

QXSPluginModeManager& QXSPluginModeManager::sharedManager()
{
    // Built on the first call, so the QCoreApplication must exist by then for its arguments to be
    // seen.
    static QXSPluginModeManager manager(QCoreApplication::arguments());
    return manager;
}

void QXSPluginModeManager::resetSharedManagerForTesting(const QStringList& arguments)
{
    // Assigns into the existing object, so references taken earlier stay valid and see the new
    // state.
    sharedManager() = QXSPluginModeManager(arguments);
}

QXSPluginModeManager::QXSPluginModeManager(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A flag that takes a value takes the next argument, whatever it is;
        // a flag at the very end has no value and sets nothing.
        auto value = [&](QString& target) {
            // Advancing the loop's own index keeps the value from being parsed again. With "app
            // a.tif -QXPresetPath -x b.tif" the preset path becomes "-x" and the images are a.tif
            // and b.tif.
            if (i + 1 < arguments.size())
                target = arguments[++i];
        };
        // If several owner flags are given, the last one wins; with none the owner stays
        // Lightroom.
        if (argument == PluginModeArgument)
            m_pluginMode = true;
        else if (argument == PhotoshopOwnerArgument)
            m_pluginOwner = Photoshop;
        else if (argument == ElementsOwnerArgument)
            m_pluginOwner = PhotoshopElements;
        else if (argument == LightroomOwnerArgument)
            m_pluginOwner = Lightroom;
        else if (argument == PresetPathArgument)
            value(m_presetPath);
        else if (argument == OriginalImageNameArgument)
            value(m_originalImageName);
        else if (argument == ExportPresetsArgument)
            value(m_exportPresetsPath);
        else if (argument == ProcessAutomaticallyArgument)
            m_processAutomatically = true;
        else if (!argument.startsWith(u'-') && !argument.isEmpty())
            m_imagePaths.push_back(argument);
    }
    // Must follow the loop, which is what sets m_presetPath.
    readPresetFile();
}

void QXSPluginModeManager::readPresetFile()
{
    if (m_presetPath.isEmpty())
        return;
    const QFileInfo info(m_presetPath);
    if (!info.exists())
        return; // the first run of a filter: the host has no preset yet
    if (!info.isFile()) {
        QXLOG(QStringLiteral("The preset file %1 is not a regular file; ignored.").arg(m_presetPath));
        return;
    }
    // Checked before reading, so an oversized file is never loaded; one of exactly the limit is
    // still accepted.
    if (info.size() > kMaximumPresetFileSize) {
        QXLOG(QStringLiteral("The preset file %1 is too large (%2 bytes); ignored.").arg(m_presetPath).arg(info.size()));
        return;
    }
    QXError error;
    const std::optional<QVariant> value = QXPropertyList::readFile(m_presetPath, &error);
    if (!value || value->typeId() != QMetaType::QVariantMap) {
        QXLOG(QStringLiteral("The preset file %1 cannot be read; ignored. %2")
                  .arg(m_presetPath, value ? QStringLiteral("Not a dictionary.") : error.localizedDescription()));
        return;
    }
    const QVariantMap map = value->toMap();
    // A missing entry or one of another type becomes an invalid QVariant, which converts to an
    // empty value. A number stored under "presetName" thus gives an empty name, not its digits.
    auto typed = [&](const QString& key, QMetaType::Type type) {
        const QVariant entry = map.value(key);
        return entry.isValid() && entry.typeId() == type ? entry : QVariant();
    };
    m_presetName = typed(PresetNameKey, QMetaType::QString).toString();
    m_presetID = typed(PresetIDKey, QMetaType::QString).toString();
    m_smartPressetData = typed(ProjectDataKey, QMetaType::QByteArray).toByteArray();
}

QString QXSPluginModeManager::savePath() const
{
    const QString path = imagePath();
    if (path.isEmpty())
        return {};
    // The host reads back the file it handed over; anything else there is refused.
    const QFileInfo info(path);
    // isFile() follows links and would accept a link to a regular file, so links need their own
    // test.
    if (info.isSymLink() || !info.isFile())
        return {};
    return path;
}

bool QXSPluginModeManager::isValidConditionsForPSSmartObject() const
{
    return m_pluginMode && (m_pluginOwner == Photoshop || m_pluginOwner == PhotoshopElements)
        && !m_presetPath.isEmpty();
}

QXSPluginModeManager::DisplayName QXSPluginModeManager::displayNameForName(const QString& name) const
{
    if (!m_pluginMode)
        return { name, {} };
    const QString image = imagePath();
    if ((m_pluginOwner == Photoshop || m_pluginOwner == PhotoshopElements) && !m_originalImageName.isEmpty()
        && !image.isEmpty()) {
        // completeBaseName drops only the last extension: "Holiday.v2.psd" with a handed-over
        // "x.tif" gives "Holiday.v2.tif".
        const QString hostName = QFileInfo(m_originalImageName).completeBaseName() + u'.' + QFileInfo(image).suffix();
        return { hostName, hostName };
    }
    // The match is on "tif" in either case, so "scan.TIF" becomes "scan.tiff", while a file
    // already ending in "tiff" falls through and keeps `name`.
    if (m_pluginOwner == Lightroom && m_originalImageName.isEmpty() && !image.isEmpty()
        && QFileInfo(image).suffix().compare(QStringLiteral("tif"), Qt::CaseInsensitive) == 0) {
        const QString tiffName = QFileInfo(image).completeBaseName() + QStringLiteral(".tiff");
        return { tiffName, tiffName };
    }
    return { name, m_originalImageName };
}

bool QXSPluginModeManager::applyPluginMode(const QString& appliedPresetName, const QString& appliedPresetID)
{
    // Without a preset path there is nothing to write, which counts as success.
    if (m_presetPath.isEmpty())
        return true;
    // Starts empty rather than from the preset read at construction: project data is written only
    // if storeSmartPressetData was given some, and empty values leave their keys out.
    QVariantMap preset;
    if (!appliedPresetName.isEmpty())
        preset.insert(PresetNameKey, appliedPresetName);
    if (!appliedPresetID.isEmpty())
        preset.insert(PresetIDKey, appliedPresetID);
    if (!m_storedPressetData.isEmpty())
        preset.insert(ProjectDataKey, m_storedPressetData);
    QXError error;
    if (!QXPropertyList::writeFile(m_presetPath, preset, QXPropertyList::Format::Xml, &error)) {
        QXLOG(QStringLiteral("The preset file %1 cannot be written: %2").arg(m_presetPath, error.localizedDescription()));
        return false;
    }
    return true;
}

void QXSPluginModeManager::cancelEditImage()
{
    terminateApplication();
}

void QXSPluginModeManager::setTerminatorForTesting(Terminator replacement)
{
    terminator() = std::move(replacement);
}

void QXSPluginModeManager::terminateApplication()
{
    if (terminator()) {
        terminator()();
        return;
    }
    // Being queued, the quit takes effect once control is back in the event loop, so the caller's
    // current work finishes first.
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, &QCoreApplication::quit, Qt::QueuedConnection);
}
