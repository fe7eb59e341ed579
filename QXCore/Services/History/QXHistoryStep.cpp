/*
 * Converts a history step to its stored dictionary and back. Optional fields are written only when
 * set, and a missing or wrongly typed one reads back as unset, so the UUID alone decides whether a
 * step loads.
 */
#include "QXCore/Services/History/QXHistoryStep.h"

QVariantMap QXHistoryStep::toDictionary() const
{
    QVariantMap dictionary;
    dictionary.insert(kUUIDKey, uuid);
    // Tests presence, not content: an empty hash is still written and reads back as an empty
    // string, not as none.
    if (hash)
        dictionary.insert(kHashKey, *hash);
    if (cropInfo)
        dictionary.insert(kCropInfoKey, *cropInfo);
    if (additionalInfo)
        dictionary.insert(kAdditionalInfoKey, *additionalInfo);
    if (actionName)
        dictionary.insert(kActionNameKey, *actionName);
    // Left out when false, because a missing key reads back as false.
    if (needProgress)
        dictionary.insert(kNeedProgressKey, true);
    return dictionary;
}

namespace {

std::optional<QString> optionalText(const QVariantMap& dictionary, const QString& key)
{
    const QVariant value = dictionary.value(key);
    // Compares the stored type instead of converting, so a number 5 under a text key gives none,
    // not "5".
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

std::optional<QXHistoryStep> QXHistoryStep::fromDictionary(const QVariantMap& dictionary)
{
    const std::optional<QString> uuid = optionalText(dictionary, kUUIDKey);
    if (!uuid)
        return std::nullopt;
    QXHistoryStep step;
    step.uuid = *uuid;
    step.hash = optionalText(dictionary, kHashKey);
    const QVariant crop = dictionary.value(kCropInfoKey);
    if (crop.typeId() == QMetaType::QVariantMap)
        step.cropInfo = crop.toMap();
    step.additionalInfo = optionalText(dictionary, kAdditionalInfoKey);
    step.actionName = optionalText(dictionary, kActionNameKey);
    step.needProgress = dictionary.value(kNeedProgressKey).toBool();
    return step;
}
