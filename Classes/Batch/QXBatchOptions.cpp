/*
 * Turns a set of batch options into output names, and into a property-list file and back. Writing
 * goes through dictionary() and reading through fromDictionary(); they share the key constants
 * here, so a field has to appear in both to survive a round trip. Reading starts from
 * newBatchOptions() and replaces a field only when the stored value has an accepted type.
 * properFileNameFromName() joins the naming parts, applies the letter case and passes the result
 * through plainName().
 */
#include "Classes/Batch/QXBatchOptions.h"

#include "Classes/Batch/QXBatchSettingsKeys.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"

#include <algorithm>

namespace {

// These strings are the file format: changing one makes files already written lose that field on
// reading.
const QString kSaveTypeKey = QStringLiteral("saveType");
const QString kCompressionQualityKey = QStringLiteral("compressionQuality");
const QString kTiffCompressionKey = QStringLiteral("tiffCompression");
const QString kDepthKey = QStringLiteral("depth");
const QString kColorSpaceTypeKey = QStringLiteral("colorSpaceType");
const QString kSizeToFitTypeKey = QStringLiteral("sizeToFitType");
const QString kLongEdgeKey = QStringLiteral("longEdge");
const QString kShortEdgeKey = QStringLiteral("shortEdge");
const QString kDimensionsWidthKey = QStringLiteral("dimensionsWidth");
const QString kDimensionsHeightKey = QStringLiteral("dimensionsHeight");
const QString kDoNotEnlargeKey = QStringLiteral("doNotEnlarge");
const QString kChooseFolderKey = QStringLiteral("chooseFolder");
const QString kOutputFolderPathKey = QStringLiteral("outputFolderPath");
const QString kSaveOutputPathKey = QStringLiteral("saveOutputPath");
const QString kAskForPermissionKey = QStringLiteral("askForPermission");
const QString kImageProcessingSettingsKey = QStringLiteral("imageProcessingSettings");
const QString kNameKey = QStringLiteral("name");
const QString kPrefixKey = QStringLiteral("prefixNamingOptions");
const QString kBaseNameKey = QStringLiteral("baseNameNamingOptions");
const QString kSuffixKey = QStringLiteral("suffixNamingOptions");
const QString kLetterCaseKey = QStringLiteral("letterCase");

bool isInteger(const QVariant& value)
{
    // A stored double is refused, so an integer field never receives a truncated fraction.
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int;
}

bool isNumber(const QVariant& value)
{
    // Integers count too, so a whole number stored for a double field, such as 2048, is still
    // read.
    return isInteger(value) || value.typeId() == QMetaType::Double;
}

// One plain file name: no separator, no control character, no "..", no leading ".", and no
// bidirectional control that could make the name read other than it is.
QString plainName(QString name)
{
    for (QChar& c : name) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    }
    // Runs before the dot checks, because dropping a hidden character between two dots could
    // otherwise leave a ".." that nothing looks at again.
    name = qxfile::withoutHiddenControls(name);
    // Each replacement takes dots away and adds none, so the loop ends; "a...b" becomes "a_.b".
    while (name.contains(QStringLiteral("..")))
        name.replace(QStringLiteral(".."), QStringLiteral("_"));
    // The dot stays behind an underscore, so ".name" becomes "_.name".
    if (name.startsWith(u'.'))
        name.prepend(u'_');
    return name;
}

QString inLetterCase(const QString& name, QXBatchLetterCase letterCase)
{
    switch (letterCase) {
    case QXBatchLetterCase::Lower:
        return name.toLower();
    case QXBatchLetterCase::Upper:
        return name.toUpper();
    case QXBatchLetterCase::Keep:
        break;
    }
    return name;
}

} // namespace

QXBatchOptions QXBatchOptions::newBatchOptions()
{
    QXBatchOptions options;
    options.m_saveType = QXImageDestination::TypeJPEG;
    options.m_imageProcessingSettings = {{kQXBatchSettingsPresetGroupId, QString()},
                                         {kQXBatchSettingsPresetUUID, QString()},
                                         {kQXBatchSettingsPresetAmount, kQXBatchDefaultPresetAmount}};
    return options;
}

void QXBatchOptions::setCompressionQuality(double quality)
{
    // fromDictionary() sets the quality through here as well, so values read from a file are held
    // to the same range.
    m_compressionQuality = std::clamp(quality, 0.0, 1.0);
}

std::optional<QString> QXBatchOptions::properFileNameFromName(const QString& name, qint64 index) const
{
    // The source name is used only when the base has neither text nor counter; a counter alone,
    // starting at 1, names the items 1, 2, 3.
    const QString base = m_baseName.stringValue().isEmpty() && !m_baseName.isCounterEnabled()
        ? name
        : m_baseName.partForIndex(index);
    // Cleaning comes last, on the joined name, so characters brought in by the source name or by
    // any naming part are covered. Prefix "a/", source "IMG" and Lower give "a_img".
    const QString whole = plainName(inLetterCase(m_prefix.partForIndex(index) + base + m_suffix.partForIndex(index), m_letterCase));
    // A name made only of spaces counts as empty, though spaces around a real name are kept.
    if (whole.trimmed().isEmpty())
        return std::nullopt;
    return whole;
}

QVariantMap QXBatchOptions::dictionary() const
{
    // The size rule and the letter case are cast to qint64 because isInteger() accepts LongLong
    // and Int, not unsigned or enum types.
    return {{kSaveTypeKey, m_saveType},
            {kCompressionQualityKey, m_compressionQuality},
            {kTiffCompressionKey, m_tiffCompression},
            {kDepthKey, m_depth},
            {kColorSpaceTypeKey, m_colorSpaceType},
            {kSizeToFitTypeKey, qint64(m_sizeToFitType)},
            {kLongEdgeKey, m_longEdge},
            {kShortEdgeKey, m_shortEdge},
            {kDimensionsWidthKey, m_dimensions.width()},
            {kDimensionsHeightKey, m_dimensions.height()},
            {kDoNotEnlargeKey, m_doNotEnlarge},
            {kChooseFolderKey, m_chooseFolder},
            {kOutputFolderPathKey, m_outputFolderPath},
            {kSaveOutputPathKey, m_saveOutputPath},
            {kAskForPermissionKey, m_askForPermission},
            {kImageProcessingSettingsKey, m_imageProcessingSettings},
            {kNameKey, m_name},
            {kPrefixKey, m_prefix.dictionary()},
            {kBaseNameKey, m_baseName.dictionary()},
            {kSuffixKey, m_suffix.dictionary()},
            {kLetterCaseKey, qint64(m_letterCase)}};
}

QXBatchOptions QXBatchOptions::fromDictionary(const QVariantMap& dictionary)
{
    // Defaults come first: an absent key yields an invalid QVariant, which fails the type checks
    // below and leaves the field as it is.
    QXBatchOptions options = newBatchOptions();
    const auto text = [&](const QString& key, QString& field) {
        const QVariant value = dictionary.value(key);
        if (value.typeId() == QMetaType::QString)
            field = value.toString();
    };
    const auto number = [&](const QString& key, double& field) {
        const QVariant value = dictionary.value(key);
        if (isNumber(value))
            field = value.toDouble();
    };
    const auto integer = [&](const QString& key, qint64& field) {
        const QVariant value = dictionary.value(key);
        if (isInteger(value))
            field = value.toLongLong();
    };
    const auto flag = [&](const QString& key, bool& field) {
        const QVariant value = dictionary.value(key);
        if (value.typeId() == QMetaType::Bool)
            field = value.toBool();
    };
    const auto naming = [&](const QString& key, QXBatchNamingOptions& field) {
        const QVariant value = dictionary.value(key);
        if (value.typeId() == QMetaType::QVariantMap)
            field = QXBatchNamingOptions::fromDictionary(value.toMap());
    };
    text(kSaveTypeKey, options.m_saveType);
    // Read into a local so that the setter can clamp it: a stored 1.5 becomes 1.
    double quality = options.m_compressionQuality;
    number(kCompressionQualityKey, quality);
    options.setCompressionQuality(quality);
    integer(kTiffCompressionKey, options.m_tiffCompression);
    integer(kDepthKey, options.m_depth);
    integer(kColorSpaceTypeKey, options.m_colorSpaceType);
    qint64 fit = qint64(options.m_sizeToFitType);
    integer(kSizeToFitTypeKey, fit);
    // A negative number becomes 0, as the cast alone would wrap -1 to a huge unsigned value.
    options.m_sizeToFitType = fit < 0 ? 0 : quint64(fit);
    number(kLongEdgeKey, options.m_longEdge);
    number(kShortEdgeKey, options.m_shortEdge);
    // Each side is read separately, so a file holding only a width of 800 gives 800 × 1080.
    double width = options.m_dimensions.width(), height = options.m_dimensions.height();
    number(kDimensionsWidthKey, width);
    number(kDimensionsHeightKey, height);
    options.m_dimensions = QSizeF(width, height);
    flag(kDoNotEnlargeKey, options.m_doNotEnlarge);
    flag(kChooseFolderKey, options.m_chooseFolder);
    text(kOutputFolderPathKey, options.m_outputFolderPath);
    flag(kSaveOutputPathKey, options.m_saveOutputPath);
    flag(kAskForPermissionKey, options.m_askForPermission);
    const QVariant settings = dictionary.value(kImageProcessingSettingsKey);
    // The stored map replaces the default one whole; default keys it lacks are not filled in.
    if (settings.typeId() == QMetaType::QVariantMap)
        options.m_imageProcessingSettings = settings.toMap();
    text(kNameKey, options.m_name);
    naming(kPrefixKey, options.m_prefix);
    naming(kBaseNameKey, options.m_baseName);
    naming(kSuffixKey, options.m_suffix);
    qint64 letterCase = qint64(options.m_letterCase);
    integer(kLetterCaseKey, letterCase);
    // The range check comes before the cast, so a stored 3 keeps the default instead of becoming
    // an unnamed enum value.
    if (letterCase >= qint64(QXBatchLetterCase::Keep) && letterCase <= qint64(QXBatchLetterCase::Upper))
        options.m_letterCase = QXBatchLetterCase(letterCase);
    return options;
}

std::optional<QXBatchOptions> QXBatchOptions::readFromFile(const QString& path, QXError* error)
{
    const std::optional<QVariant> value = QXPropertyList::readFile(path, error);
    if (!value)
        return std::nullopt;
    // A property list can have an array or a string at its root; that is reported as an error here
    // rather than read as a set of defaults.
    if (value->typeId() != QMetaType::QVariantMap) {
        QXError::assign(error, QXError(QXPropertyList::ErrorDomain, QXPropertyList::NotAPropertyList,
                                       QStringLiteral("\"%1\" holds no batch options.").arg(path)));
        return std::nullopt;
    }
    return fromDictionary(value->toMap());
}

bool QXBatchOptions::writeToFile(const QString& path, QXError* error) const
{
    return QXPropertyList::writeFile(path, dictionary(), QXPropertyList::Format::Xml, error);
}
