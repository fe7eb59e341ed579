/*
 * Builds a preset from a catalogue entry, setting only the fields whose keys are there and leaving
 * the rest as constructed.
 */
#include "QXCore/ImageProcessing/Effects/QXEffectPreset.h"

std::shared_ptr<QXEffectPreset> QXEffectPreset::presetWithDictionary(
    const QVariantMap& entry, const std::function<QImage(const QString&)>& imageNamed)
{
    auto preset = std::make_shared<QXEffectPreset>();
    if (entry.contains(kIdentifierKey))
        preset->setIdentifier(entry.value(kIdentifierKey).toString());
    if (entry.contains(kNameKey))
        preset->setName(entry.value(kNameKey).toString());
    if (entry.contains(kIconKey) && imageNamed)
        preset->setIcon(imageNamed(entry.value(kIconKey).toString()));
    if (entry.contains(kParametersKey)) {
        QList<QXEffectPresetParameter> parameters;
        const QVariantMap values = entry.value(kParametersKey).toMap();
        // A QVariantMap runs in key order, so the parameters come out sorted by identifier.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            const QVariantMap value = it.value().toMap();
            std::optional<double> number;
            if (value.contains(kValueKey))
                number = value.value(kValueKey).toDouble();
            parameters.append(QXEffectPresetParameter(it.key(), number));
        }
        preset->setParameters(parameters);
    }
    return preset;
}
