#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// One recorded undo step. Its dictionary form is stored inside project packages, so
// the keys below are a file format.
struct QXHistoryStep {
    static inline const QString kUUIDKey = QStringLiteral("uuid");
    static inline const QString kHashKey = QStringLiteral("hash");
    static inline const QString kCropInfoKey = QStringLiteral("cropInfo");
    static inline const QString kAdditionalInfoKey = QStringLiteral("additionalInfo");
    static inline const QString kActionNameKey = QStringLiteral("actionName");
    static inline const QString kNeedProgressKey = QStringLiteral("needProgress");

    QString uuid; // the state the delegate saved for this step
    std::optional<QString> hash;
    std::optional<QVariantMap> cropInfo;
    std::optional<QString> additionalInfo;
    std::optional<QString> actionName;
    bool needProgress = false;

    bool operator==(const QXHistoryStep&) const = default;

    QVariantMap toDictionary() const;
    // None when the dictionary has no text "uuid".
    static std::optional<QXHistoryStep> fromDictionary(const QVariantMap& dictionary);
};
