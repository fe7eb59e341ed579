/*
 * Turns the bundled property list into one process-wide list of shared mode objects, and
 * translates identifiers into engine numbers. Entries flow from the file through
 * enumerateBlendModesUsingBlock() into blendModesFromEntries(), whose result blendModeInstances()
 * keeps and blendModeWithIdentifier() searches. The engine numbers come from a separate table in
 * the code, so a mode added to the property list needs a row there as well before the engine can
 * be told of it.
 */
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Platform/QXPropertyList.h"
#include "ravx/render/BlendMode.h"

#include <array>
#include <mutex>
#include <utility>

QXBlendMode::QXBlendMode()
    : m_identifier(kQXBlendModeNormal)
    , m_name(kQXBlendModeNormal)
{
}

QXBlendMode::QXBlendMode(QString identifier, QString name)
    : m_identifier(std::move(identifier))
    , m_name(std::move(name))
{
}

static QVariantList blendModeEntriesFromBundle()
{
    const QString path = QXBundle::appBundle().pathForResource(QXBlendMode::kQXBlendModeInfoResourceName,
                                                               QStringLiteral("plist"));
    if (path.isEmpty())
        return {};
    const std::optional<QVariant> list = QXPropertyList::readFile(path);
    // A file that can't be read and one whose root is not an array both end as an empty list.
    return list && list->typeId() == QMetaType::QVariantList ? list->toList() : QVariantList();
}

void QXBlendMode::enumerateBlendModesUsingBlock(const std::function<void(const QVariantMap&, qint64, bool&)>& block)
{
    const QVariantList entries = blendModeEntriesFromBundle();
    bool stop = false;
    // The file is read again on each call. `stop` is looked at before the next entry, so the entry
    // that sets it is still handled in full. An entry that is no dictionary arrives as an empty
    // map and keeps its index.
    for (qint64 i = 0; i < entries.size() && !stop; ++i)
        block(entries.at(i).toMap(), i, stop);
}

QList<std::shared_ptr<QXBlendMode>> QXBlendMode::blendModesFromEntries(const QVariantList& entries)
{
    // One element comes out for each entry, so positions match the input: a full entry, {} and
    // another full entry give mode, nullptr, mode.
    QList<std::shared_ptr<QXBlendMode>> modes;
    for (const QVariant& value : entries) {
        const QVariantMap entry = value.toMap();
        const QString identifier = entry.value(kQXBlendModeIdentifierKey).toString();
        const QString name = entry.value(kQXBlendModeNameKey).toString();
        if (identifier.isEmpty() || name.isEmpty())
            modes.append(nullptr);
        else
            modes.append(std::make_shared<QXBlendMode>(identifier, name));
    }
    return modes;
}

const QList<std::shared_ptr<QXBlendMode>>& QXBlendMode::blendModeInstances()
{
    // Built once, safely from any thread: layers made on loading threads look modes up too.
    static std::once_flag once;
    // The modes are shared and have setters, so renaming one shows wherever it is used. If the
    // file yields nothing on the first call, the list stays empty until the process ends.
    static QList<std::shared_ptr<QXBlendMode>> modes;
    std::call_once(once, [] {
        QVariantList entries;
        enumerateBlendModesUsingBlock([&](const QVariantMap& entry, qint64, bool&) { entries.append(entry); });
        modes = blendModesFromEntries(entries);
    });
    return modes;
}

std::shared_ptr<QXBlendMode> QXBlendMode::blendModeWithIdentifier(const QString& identifier)
{
    for (const auto& mode : blendModeInstances()) {
        // Separators are null and must be skipped before the comparison. Among duplicate
        // identifiers the first wins.
        if (mode && mode->identifier() == identifier)
            return mode;
    }
    return nullptr;
}

std::optional<int> QXBlendMode::engineBlendModeForIdentifier(const QString& identifier)
{
    // Keep the array size equal to the number of rows: a larger one would leave trailing rows with
    // a null name.
    static const std::array<std::pair<const char*, ravx::BlendModeType>, 14> table { {
        { "Normal", ravx::BlendModeNormal },
        { "Multiply", ravx::BlendModeMultiply },
        { "ColorBurn", ravx::BlendModeColorBurn },
        { "Screen", ravx::BlendModeScreen },
        { "Overlay", ravx::BlendModeOverlay },
        { "SoftLight", ravx::BlendModeSoftLight },
        { "Darken", ravx::BlendModeDarken },
        { "HardLight", ravx::BlendModeHardLight },
        { "Lighten", ravx::BlendModeLighten },
        { "Difference", ravx::BlendModeDifference },
        { "Subtract", ravx::BlendModeSubtract },
        { "Luminosity", ravx::BlendModeLuminosity },
        { "Hue", ravx::BlendModeHue },
        { "Color", ravx::BlendModeColor },
    } };
    for (const auto& [name, mode] : table) {
        if (identifier == QLatin1String(name))
            return int(mode);
    }
    return std::nullopt;
}
