/*
 * Converts HDR merge options between the in-memory object, a dictionary of typed values, a
 * property list on disk, and the engine's record. Saving wraps the dictionary under one key and
 * writes it as XML. Loading undoes those steps in reverse, and a missing file, an unreadable one
 * or a wrong type ends in the defaults instead of a failure. The engine's record is built straight
 * from the members, and only there are integers narrowed and ghost levels translated.
 */
#include "QXCore/ImageProcessing/HDR/QXHDRSettings.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Typed reads: a value of another type counts as missing.
bool boolFrom(const QVariantMap& dictionary, const QString& key)
{
    // A missing key yields an invalid QVariant, which falls to the default case and reads as
    // false. So do strings and doubles: the text "true" or 1.0 does not switch an option on.
    const QVariant value = dictionary.value(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong() != 0 || value.toBool();
    default:
        return false;
    }
}

// Gives 0 for a missing key or an unsuitable type. Unsigned values above the signed maximum are
// clamped to it, so they cannot turn negative.
qint64 integerFrom(const QVariantMap& dictionary, const QString& key)
{
    const QVariant value = dictionary.value(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return qint64(
            std::min<qulonglong>(value.toULongLong(), qulonglong(std::numeric_limits<qint64>::max())));
    case QMetaType::Double: {
        const double number = value.toDouble();
        // Only whole numbers are taken: 3.0 gives 3, while 2.5, NaN and infinity give 0. The bound
        // lies just under 2^63 (about 9.22e18), which keeps the cast within the range of qint64.
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.0e18)
            return qint64(number);
        return 0;
    }
    default:
        return 0;
    }
}

// Clamps instead of truncating, so 3000000000 becomes 2147483647 and does not wrap to a negative
// number.
int32_t narrowed(qint64 value)
{
    return int32_t(
        std::clamp<qint64>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

QXHDRSettings::QXHDRSettings() = default;

void QXHDRSettings::setupDefaultSettings()
{
    *this = QXHDRSettings();
}

QString QXHDRSettings::filePath()
{
    return qxfile::containerDirectory() + QLatin1Char('/') + kFileName;
}

QXHDRSettings QXHDRSettings::storedSettings()
{
    const QString path = filePath();
    // With nothing stored yet the defaults are returned without a log entry; only a file that
    // exists but cannot be used is logged.
    if (!QFileInfo::exists(path))
        return {};
    QXError error;
    const std::optional<QVariant> coded = QXPropertyList::readFile(path, &error);
    if (!coded || coded->typeId() != QMetaType::QVariantMap) {
        QXLOG(QStringLiteral("Ignoring the HDR settings in %1: %2")
                  .arg(path, coded ? QStringLiteral("not a dictionary") : error.localizedDescription()));
        return {};
    }
    return initWithCoder(coded->toMap());
}

QXHDRSettings QXHDRSettings::hdrSettingsFromDictionaryRepresentation(
    const std::optional<QVariantMap>& dictionary)
{
    QXHDRSettings settings;
    settings.setupWithDictionaryRepresentation(dictionary);
    return settings;
}

bool QXHDRSettings::store(QXError* error) const
{
    // Of a merge's options only the tone-mapping choice carries over to the next one.
    QXHDRSettings stored;
    // Every other field of the temporary object keeps its default, so alignment or ghost choices
    // made for this merge are not written.
    stored.setSingleImageToneMapping(m_singleImageToneMapping);
    QXError writeError;
    if (!QXPropertyList::writeFile(
            filePath(), stored.encodeWithCoder(), QXPropertyList::Format::Xml, &writeError)) {
        QXLOG(QStringLiteral("Can't store the HDR settings: %1").arg(writeError.localizedDescription()));
        QXError::assign(error, writeError);
        return false;
    }
    return true;
}

QVariantMap QXHDRSettings::encodeWithCoder() const
{
    return { { kDictionaryRepresentationKey, dictionaryRepresentation() } };
}

QXHDRSettings QXHDRSettings::initWithCoder(const QVariantMap& coded)
{
    const QVariant dictionary = coded.value(kDictionaryRepresentationKey);
    if (dictionary.typeId() != QMetaType::QVariantMap)
        return {};
    return hdrSettingsFromDictionaryRepresentation(dictionary.toMap());
}

QVariantMap QXHDRSettings::dictionaryRepresentation() const
{
    // Equality compares this map, so a new option has to be added here as well as in the reader
    // below, or two objects differing only in that option compare equal.
    return {
        { kAlignmentKey, m_alignment },
        { kGhostReductionKey, m_ghostReduction },
        { kGhostRefImageIdxKey, m_ghostRefImageIdx },
        { kGhostAmountKey, m_ghostAmount },
        { kColorDenoiseKey, m_colorDenoise },
        { kChromaticAbberationReductionKey, m_chromaticAbberationReduction },
        { kSingleImageToneMappingKey, m_singleImageToneMapping },
        { kFullOpenKey, m_fullOpen },
    };
}

void QXHDRSettings::setupWithDictionaryRepresentation(const std::optional<QVariantMap>& dictionary)
{
    if (!dictionary) {
        setupDefaultSettings();
        return;
    }
    // Every member is overwritten. An absent key therefore gives false or 0 and not the member's
    // default: a dictionary without the color-denoise key turns denoising off, though it is on by
    // default.
    m_alignment = boolFrom(*dictionary, kAlignmentKey);
    m_ghostReduction = boolFrom(*dictionary, kGhostReductionKey);
    m_ghostRefImageIdx = integerFrom(*dictionary, kGhostRefImageIdxKey);
    m_ghostAmount = integerFrom(*dictionary, kGhostAmountKey);
    m_colorDenoise = boolFrom(*dictionary, kColorDenoiseKey);
    m_chromaticAbberationReduction = boolFrom(*dictionary, kChromaticAbberationReductionKey);
    m_singleImageToneMapping = boolFrom(*dictionary, kSingleImageToneMappingKey);
    m_fullOpen = boolFrom(*dictionary, kFullOpenKey);
}

ravx::HDRSettings QXHDRSettings::ravxHDRSettings() const
{
    ravx::HDRSettings settings; // cleared: denoise and tone mapping on, radiance output off
    settings.alignment = m_alignment;
    settings.ghostReduction = m_ghostReduction;
    settings.ghostRefImageIdx = narrowed(m_ghostRefImageIdx);
    // The sheet's amount levels 1, 2 and 3 (low, medium, high) are strengths 25, 50 and 100;
    // other values are strengths already.
    static constexpr int32_t kLevelStrengths[] = { 25, 50, 100 };
    // The range test runs before the table lookup and keeps the index within 0 to 2. Level 2 reads
    // entry 1 and gives 50, while 0, 4 or 80 pass through unchanged.
    settings.ghostAmount = m_ghostAmount >= 1 && m_ghostAmount <= 3 ? kLevelStrengths[m_ghostAmount - 1]
                                                                      : narrowed(m_ghostAmount);
    settings.colorDenoise = m_colorDenoise;
    settings.chromaticAbberationReduction = m_chromaticAbberationReduction;
    settings.singleImageToneMapping = m_singleImageToneMapping;
    settings.fullOpen = m_fullOpen;
    return settings;
}
