/*
 * Turns the entries of a property list into immutable strength presets and picks one of them for a
 * photo's ISO. Reading is forgiving: bad numbers become 0, broken tuning pairs are dropped, and an
 * unreadable file gives an empty list instead of an error. A caller loads the list with
 * presetsFromFile and hands it to presetForISO, which relies on file order both for overlapping
 * ranges and for its fallback.
 */
#include "Classes/Tools/Denoise/QXDenoisePreset.h"

#include "Platform/QXPropertyList.h"

namespace {

qint64 integerValue(const QVariantMap& info, const QString& key)
{
    bool ok = false;
    // Text that is not a whole number, such as "high", reads as 0 just like a missing key.
    const qint64 value = info.value(key).toLongLong(&ok);
    return ok ? value : 0;
}

// Names and number dictionaries in pairs; the numbers read in single precision. Anything else
// (an odd tail, a non-string name) is left out, so the filter never gets a broken tuning.
QVariantList effectsValue(const QVariant& value)
{
    const QVariantList list = value.toList();
    QVariantList pairs;
    // Steps by pair and needs a partner at i + 1: five elements give the pairs at 0 and 2, and the
    // fifth is left out. A skipped pair still advances by two, so later names stay matched with
    // their own numbers.
    for (qsizetype i = 0; i + 1 < list.size(); i += 2) {
        if (list.at(i).typeId() != QMetaType::QString || list.at(i + 1).typeId() != QMetaType::QVariantMap)
            continue;
        QVariantMap numbers;
        const QVariantMap entries = list.at(i + 1).toMap();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            bool ok = false;
            const float number = float(it.value().toDouble(&ok));
            if (ok)
                numbers.insert(it.key(), double(number));
        }
        pairs << list.at(i) << numbers;
    }
    return pairs;
}

} // namespace

QXDenoisePreset::QXDenoisePreset(const QVariantMap& info)
    : m_name(info.value(kNameKey).toString())
    , m_identifier(info.value(kIdentifierKey).toString())
    , m_iSOMinValue(integerValue(info, kISOMinValueKey))
    , m_iSOMaxValue(integerValue(info, kISOMaxValueKey))
    , m_iSOAppleMinValue(integerValue(info, kISOAppleMinValueKey))
    , m_iSOAppleMaxValue(integerValue(info, kISOAppleMaxValueKey))
    , m_discreteValue(integerValue(info, kDiscreteValueKey))
    , m_effectsInfo(effectsValue(info.value(kEffectsKey)))
{
}

QList<std::shared_ptr<const QXDenoisePreset>> QXDenoisePreset::presetsFromFile(const QString& path)
{
    QList<std::shared_ptr<const QXDenoisePreset>> presets;
    if (path.isEmpty())
        return presets;
    const std::optional<QVariant> list = QXPropertyList::readFile(path);
    if (!list || list->typeId() != QMetaType::QVariantList)
        return presets;
    for (const QVariant& entry : list->toList())
        if (entry.typeId() == QMetaType::QVariantMap)
            presets << std::make_shared<const QXDenoisePreset>(entry.toMap());
    return presets;
}

std::shared_ptr<const QXDenoisePreset> QXDenoisePreset::presetForISO(
    const QList<std::shared_ptr<const QXDenoisePreset>>& presets, double iso, bool appleCamera)
{
    for (const auto& preset : presets) {
        const qint64 minimum = appleCamera ? preset->iSOAppleMinValue() : preset->iSOMinValue();
        const qint64 maximum = appleCamera ? preset->iSOAppleMaxValue() : preset->iSOMaxValue();
        // Both bounds are inclusive, so with 100–400 before 400–800 an ISO of 400 takes the first.
        // Equal bounds mean no range: a preset lacking both keys reads 0–0 and would otherwise
        // catch an ISO of 0.
        if (iso >= double(minimum) && minimum != maximum && iso <= double(maximum))
            return preset;
    }
    return presets.isEmpty() ? nullptr : presets.first();
}
