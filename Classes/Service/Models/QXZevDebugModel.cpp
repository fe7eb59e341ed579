/*
 * Keeps the preview tuning values in step with the user defaults and its observers. A setter drops
 * an unchanged value, otherwise it updates the field, writes the whole set to the defaults and
 * then sends its own message; the version is stored without a message. Restoring goes through the
 * same setters, after checking the stored version and each entry.
 */
#include "Classes/Service/Models/QXZevDebugModel.h"

#include "Platform/QXUserDefaults.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A stored number read through single precision; nothing when it is missing,
// not a number, not finite or outside [low, high] (zero is never valid here).
std::optional<double> storedNumber(const QVariantMap& stored, const QString& key, double low, double high)
{
    const QVariant value = stored.value(key);
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const double number = QXZevDebugModel::singlePrecision(value.toDouble(&ok));
    // The range is tested after the narrowing to float, on the number that will really be used.
    // Zero needs its own test because the scales and the version pass 0.0 as their lower bound.
    if (!ok || !std::isfinite(number) || number == 0.0 || number < low || number > high)
        return std::nullopt;
    return number;
}

bool storedFlag(const QVariantMap& stored, const QString& key, bool fallback)
{
    const QVariant value = stored.value(key);
    // canConvert looks at the type, not the content: a stored string passes, and toBool() then
    // reads "false" and "0" as false.
    return value.isValid() && value.canConvert<bool>() ? value.toBool() : fallback;
}

// Upper bounds for values read back from the defaults; the setters do not apply them.
constexpr double MaxScale = 4.0;
constexpr double MaxSide = 65536.0;

} // namespace

QXZevDebugModel::QXZevDebugModel() { restoreFromUserDefaults(); }

bool QXZevDebugModel::changeDouble(double& field, double value)
{
    // An unordered comparison (NaN) counts as different.
    if (field == value)
        return false;
    field = value;
    // Stored before the caller tells the observers, so one that reads the defaults in response
    // finds the new value.
    storeInUserDefaults();
    return true;
}

void QXZevDebugModel::setEnableLowRes(bool on)
{
    if (m_enableLowRes == on)
        return;
    m_enableLowRes = on;
    storeInUserDefaults();
    tell([this](auto& o) { o.debugModelDidChangeEnableLowResFlag(this); });
}

void QXZevDebugModel::setShowDevelopFilters(bool on)
{
    if (m_showDevelopFilters == on)
        return;
    m_showDevelopFilters = on;
    storeInUserDefaults();
    tell([this](auto& o) { o.debugModelDidChangeShowDevelopFiltersFlag(this); });
}

void QXZevDebugModel::setShowFPS(bool on)
{
    if (m_showFPS == on)
        return;
    m_showFPS = on;
    storeInUserDefaults();
    tell([this](auto& o) { o.debugModelDidChangeShowFPSFlag(this); });
}

void QXZevDebugModel::setFastRAWOpeningEnabled(bool on)
{
    if (m_fastRAWOpeningEnabled == on)
        return;
    m_fastRAWOpeningEnabled = on;
    storeInUserDefaults();
    tell([this](auto& o) { o.debugModelDidChangeFastRAWFlag(this); });
}

void QXZevDebugModel::setLowresRetinaScale(double scale)
{
    if (changeDouble(m_lowresRetinaScale, scale))
        tell([this](auto& o) { o.debugModelDidChangeLowResRetinaScale(this); });
}

void QXZevDebugModel::setLowresNonRetinaScale(double scale)
{
    if (changeDouble(m_lowresNonRetinaScale, scale))
        tell([this](auto& o) { o.debugModelDidChangeLowResNonRetinaScale(this); });
}

void QXZevDebugModel::setMinSideLength(double length)
{
    if (changeDouble(m_minSideLength, length))
        tell([this](auto& o) { o.debugModelDidChangeMinSideLength(this); });
}

void QXZevDebugModel::setMaxSideLength(double length)
{
    if (changeDouble(m_maxSideLength, length))
        tell([this](auto& o) { o.debugModelDidChangeMaxSideLength(this); });
}

void QXZevDebugModel::setVersion(double version) { changeDouble(m_version, version); }

QSizeF QXZevDebugModel::properSizeFromSize(const QSizeF& size) const
{
    if (size == QSizeF(0, 0))
        return size;
    QSizeF result = size;
    const double shorter = std::min(size.width(), size.height());
    // Both steps scale width and height by one factor, so the proportions stay. With the default
    // limits, 100 x 4000 is first doubled to 200 x 8000, then multiplied by 0.2125 to 42.5 x 1700:
    // the upper limit wins over the lower one. The test for a positive side avoids a division by
    // zero.
    if (m_minSideLength > shorter && shorter > 0)
        result *= m_minSideLength / shorter;
    // The cap is taken from the raised size, so no reduced preview exceeds maxSideLength.
    const double longer = std::max(result.width(), result.height());
    if (longer > m_maxSideLength && m_maxSideLength > 0)
        result *= m_maxSideLength / longer;
    return result;
}

void QXZevDebugModel::resetToDefault()
{
    // Going through the setters tells observers about just the values that really change. The FPS
    // and fast RAW flags are left as they are.
    setEnableLowRes(true);
    setShowDevelopFilters(false);
    setLowresRetinaScale(DefaultLowResRetinaScale);
    setLowresNonRetinaScale(DefaultLowResNonRetinaScale);
    setMinSideLength(DefaultMinSideLength);
    setMaxSideLength(DefaultMaxSideLength);
    setVersion(CurrentVersion);
}

QVariantMap QXZevDebugModel::storedDictionary() const
{
    // The FPS and fast RAW flags are not part of the stored set, so both start as false in a new
    // object.
    return {
        { EnableLowResKey, m_enableLowRes },
        { ShowDevelopFiltersKey, m_showDevelopFilters },
        { LowResRetinaScaleKey, m_lowresRetinaScale },
        { LowResNonRetinaScaleKey, m_lowresNonRetinaScale },
        { MinSideLengthKey, m_minSideLength },
        { MaxSideLengthKey, m_maxSideLength },
        { VersionKey, m_version },
    };
}

void QXZevDebugModel::storeInUserDefaults()
{
    QXUserDefaults& defaults = QXUserDefaults::standard();
    // The set is replaced as a whole under one key, so when several objects store, the last one
    // decides every value.
    defaults.setValue(StoreKey, storedDictionary());
    defaults.synchronize();
}

void QXZevDebugModel::restoreFromUserDefaults()
{
    const QVariant value = QXUserDefaults::standard().value(StoreKey);
    if (!value.isValid() || !value.canConvert<QVariantMap>()) {
        resetToDefault();
        // Needed even after the reset: in a new object the fields already equal the defaults, so
        // the setters return early and write nothing.
        storeInUserDefaults();
        return;
    }
    // This copy must be taken before the setters run, since a changed value rewrites the stored
    // set while later fields still hold their previous values.
    const QVariantMap stored = value.toMap();
    const std::optional<double> version = storedNumber(stored, VersionKey, 0.0, 1e6);
    // A stored 1.0 discards the whole set, while 1.1 or a higher number keeps it. Both sides went
    // through single precision, so a stored 1.1 compares as equal.
    if (!version || *version < CurrentVersion) {
        resetToDefault();
        storeInUserDefaults();
        return;
    }
    // A damaged entry takes its default rather than 0, which would stop previews.
    setEnableLowRes(storedFlag(stored, EnableLowResKey, true));
    setShowDevelopFilters(storedFlag(stored, ShowDevelopFiltersKey, false));
    setLowresRetinaScale(storedNumber(stored, LowResRetinaScaleKey, 0.0, MaxScale).value_or(DefaultLowResRetinaScale));
    setLowresNonRetinaScale(
        storedNumber(stored, LowResNonRetinaScaleKey, 0.0, MaxScale).value_or(DefaultLowResNonRetinaScale));
    setMinSideLength(storedNumber(stored, MinSideLengthKey, 1.0, MaxSide).value_or(DefaultMinSideLength));
    setMaxSideLength(storedNumber(stored, MaxSideLengthKey, 1.0, MaxSide).value_or(DefaultMaxSideLength));
    // Keeps a higher stored version, so a set marked 2.0 is not marked down to 1.1.
    setVersion(*version);
}
