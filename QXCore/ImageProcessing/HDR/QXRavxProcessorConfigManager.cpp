/*
 * Reads named booleans from a JSON file and hands each recognised one to its setter, on the given
 * image reader or, for one name, on the effects provider. The overload without a reader merely
 * supplies the shared one. Everything that can fail the load is checked before the first setter
 * runs, so a false answer means that no switch has changed. A single unusable value is logged and
 * skipped, and the load still succeeds.
 */
#include "QXCore/ImageProcessing/HDR/QXRavxProcessorConfigManager.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/Services/ImageIO/QXImageReader.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <functional>
#include <optional>

namespace {

// A value read as a boolean the way the switches were always written: numbers by being
// non-zero, text by its first sign ("YES", "true", a non-zero digit). Anything else is none.
std::optional<bool> switchValue(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0.0;
    if (value.isString()) {
        // Text is matched from its start, after blanks: " yes", "True", "+1" and "007" are on;
        // "no", "on" and "0" are off. "0.5" is off too, since a dot follows the zero, although the
        // number 0.5 is on. Text therefore never gives none: an unknown word switches off.
        static const QRegularExpression yes(QStringLiteral("^\\s*([YyTt]|[+-]?0*[1-9])"));
        return yes.match(value.toString()).hasMatch();
    }
    // Reached by null, arrays and objects.
    return std::nullopt;
}

bool fail(QXError* error, qint64 code, const QString& description)
{
    QXLOG(QStringLiteral("Processor switches not loaded, defaults kept: %1").arg(description));
    QXError::assign(error, QXError(QXRavxProcessorConfigManager::kErrorDomain, code, description));
    return false;
}

} // namespace

bool QXRavxProcessorConfigManager::loadFromFile(const QString& path, QXError* error)
{
    return loadFromFile(path, *QXImageReader::sharedReader(), error);
}

bool QXRavxProcessorConfigManager::loadFromFile(const QString& path, QXImageReader& reader, QXError* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, CannotRead, QStringLiteral("can't read %1: %2").arg(path, file.errorString()));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Tested before isObject(), because a failed parse gives a null document, which would
    // otherwise be reported as NotSwitches.
    if (parseError.error != QJsonParseError::NoError)
        return fail(error, NotJSON,
            QStringLiteral("%1 is not JSON (%2 at offset %3)")
                .arg(path, parseError.errorString())
                .arg(parseError.offset));
    if (!document.isObject())
        return fail(error, NotSwitches, QStringLiteral("%1 holds no JSON object").arg(path));
    const QJsonObject top = document.object();
    // Leaving the key out is allowed and changes nothing; a key with a value of the wrong type is
    // an error.
    if (!top.contains(kRavxFlagsKey))
        return true;
    if (!top.value(kRavxFlagsKey).isObject())
        return fail(
            error, NotSwitches, QStringLiteral("\"%1\" of %2 is not an object").arg(kRavxFlagsKey, path));

    const QList<std::pair<QString, std::function<void(bool)>>> switches {
        { kImageReaderAppliesRAWDevelop, [&](bool on) { reader.setApplyRawDevelop(on); } },
        { kReplaceEffectIDIntoRawID, [](bool on) { QXIPEffectsProvider::setReplaceEffectIDIntoRawID(on); } },
        { kImageReaderNewOpenMethod, [&](bool on) { reader.setUseNewOpenMethod(on); } },
        { kImageReaderFineDenoise, [&](bool on) { reader.setFineDenoise(on); } },
        { kImageReaderFastRawPreview, [&](bool on) { reader.setFastRawPreview(on); } },
    };
    const QJsonObject flags = top.value(kRavxFlagsKey).toObject();
    // The table drives the loop, so switches are set in table order, whatever the order in the
    // file. A name present with null counts as contained and ends in the log line.
    for (const auto& [name, set] : switches) {
        if (!flags.contains(name))
            continue;
        if (const std::optional<bool> on = switchValue(flags.value(name)))
            set(*on);
        else
            QXLOG(
                QStringLiteral("Processor switch %1 of %2 is not a boolean; left as it is").arg(name, path));
    }
    return true;
}
