#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

// One strength preset of the denoise mode, read from one entry of
// "BundleDenoisePresetInfo.plist". Integer keys that are missing read as 0.
class QXDenoisePreset {
public:
    static inline const QString kNameKey = QStringLiteral("Name");
    static inline const QString kIdentifierKey = QStringLiteral("identifier");
    static inline const QString kISOMinValueKey = QStringLiteral("ISOMinValue");
    static inline const QString kISOMaxValueKey = QStringLiteral("ISOMaxValue");
    static inline const QString kISOAppleMinValueKey = QStringLiteral("ISOAppleMinValue");
    static inline const QString kISOAppleMaxValueKey = QStringLiteral("ISOAppleMaxValue");
    static inline const QString kDiscreteValueKey = QStringLiteral("discreteValue");
    static inline const QString kEffectsKey = QStringLiteral("Effects");

    explicit QXDenoisePreset(const QVariantMap& info);

    // Every dictionary of the property list at `path`, in file order; empty when the file is
    // missing, unreadable or not a list.
    static QList<std::shared_ptr<const QXDenoisePreset>> presetsFromFile(const QString& path);
    // The first preset whose range (the Apple one for Apple cameras) holds `iso` and whose bounds
    // differ; else the first preset; null for an empty list.
    static std::shared_ptr<const QXDenoisePreset> presetForISO(const QList<std::shared_ptr<const QXDenoisePreset>>& presets,
                                                               double iso, bool appleCamera);

    const QString& name() const { return m_name; }
    const QString& identifier() const { return m_identifier; }
    qint64 iSOMinValue() const { return m_iSOMinValue; }
    qint64 iSOMaxValue() const { return m_iSOMaxValue; }
    qint64 iSOAppleMinValue() const { return m_iSOAppleMinValue; }
    qint64 iSOAppleMaxValue() const { return m_iSOAppleMaxValue; }
    qint64 discreteValue() const { return m_discreteValue; }
    // Name strings alternating with dictionaries of numbers; the noise filter's tuning.
    const QVariantList& effectsInfo() const { return m_effectsInfo; }

private:
    QString m_name;
    QString m_identifier;
    qint64 m_iSOMinValue = 0;
    qint64 m_iSOMaxValue = 0;
    qint64 m_iSOAppleMinValue = 0;
    qint64 m_iSOAppleMaxValue = 0;
    qint64 m_discreteValue = 0;
    QVariantList m_effectsInfo;
};
