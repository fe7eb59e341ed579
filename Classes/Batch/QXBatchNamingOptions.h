#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// One part of a batch output name (prefix, base or suffix): a text and a counter
// that, when on, follows the text as start + item index.
class QXBatchNamingOptions {
public:
    QString stringValue() const { return m_stringValue; }
    void setStringValue(const QString& value) { m_stringValue = value; }
    // Always at least 1.
    qint64 counterStartValue() const { return m_counterStartValue; }
    void setCounterStartValue(qint64 value) { m_counterStartValue = value < 1 ? 1 : value; }
    bool isCounterEnabled() const { return m_counterEnabled; }
    void setCounterEnabled(bool enabled) { m_counterEnabled = enabled; }

    // The part for the item at `index` (from 0): the text, then the counter when on.
    QString partForIndex(qint64 index) const;

    QVariantMap dictionary() const;
    // Field by field; wrong types keep the default, unknown keys are ignored.
    static QXBatchNamingOptions fromDictionary(const QVariantMap& dictionary);

    bool operator==(const QXBatchNamingOptions&) const = default;

private:
    QString m_stringValue;
    qint64 m_counterStartValue = 1;
    bool m_counterEnabled = false;
};
