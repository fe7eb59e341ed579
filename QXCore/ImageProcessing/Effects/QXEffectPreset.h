#pragma once

#include "QXCore/ImageProcessing/Effects/QXEffectPresetProtocol.h"

#include "QXCore/ImageProcessing/Effects/QXEffectPresetParameter.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

// A parameter preset of an effect, as the catalogue lists it under "Presets". Effects hold
// their presets as shared objects and recognise them by identity.
class QXEffectPreset : public QXEffectPresetProtocol {
public:
    static inline const QString kIdentifierKey = QStringLiteral("Identifier");
    static inline const QString kNameKey = QStringLiteral("Name");
    static inline const QString kIconKey = QStringLiteral("Icon");
    static inline const QString kParametersKey = QStringLiteral("Parameters");
    static inline const QString kValueKey = QStringLiteral("Value");

    // From a catalogue entry: "Identifier", "Name", "Icon" (an image resource, looked up
    // through `imageNamed` when given) and "Parameters" (parameter identifier → {"Value": n}).
    static std::shared_ptr<QXEffectPreset> presetWithDictionary(
        const QVariantMap& entry, const std::function<QImage(const QString&)>& imageNamed = {});

    QString identifier() const override { return m_identifier; }
    void setIdentifier(const QString& identifier) override { m_identifier = identifier; }
    QString name() const override { return m_name; }
    void setName(const QString& name) override { m_name = name; }
    QImage icon() const override { return m_icon; }
    void setIcon(const QImage& icon) override { m_icon = icon; }
    QList<QXEffectPresetParameter> parameters() const override { return m_parameters; }
    void setParameters(const QList<QXEffectPresetParameter>& parameters) override { m_parameters = parameters; }

private:
    QString m_identifier;
    QString m_name;
    QImage m_icon;
    QList<QXEffectPresetParameter> m_parameters;
};
