/*
 * Builds one naming part from its text and optional counter, and converts the options to and from
 * a variant map keyed by the three constants below.
 */
#include "Classes/Batch/QXBatchNamingOptions.h"

namespace {
const QString kStringKey = QStringLiteral("string");
const QString kCounterStartKey = QStringLiteral("counterStart");
const QString kCounterEnabledKey = QStringLiteral("counterEnabled");
} // namespace

QString QXBatchNamingOptions::partForIndex(qint64 index) const
{
    if (!m_counterEnabled)
        return m_stringValue;
    // With text "img", start 5 and index 2 this gives "img7"; the number has no zero padding.
    return m_stringValue + QString::number(m_counterStartValue + index);
}

QVariantMap QXBatchNamingOptions::dictionary() const
{
    return {{kStringKey, m_stringValue}, {kCounterStartKey, m_counterStartValue}, {kCounterEnabledKey, m_counterEnabled}};
}

QXBatchNamingOptions QXBatchNamingOptions::fromDictionary(const QVariantMap& dictionary)
{
    QXBatchNamingOptions options;
    const QVariant text = dictionary.value(kStringKey);
    if (text.typeId() == QMetaType::QString)
        options.setStringValue(text.toString());
    const QVariant start = dictionary.value(kCounterStartKey);
    // A number stored as a string is not converted but leaves the default. The setter lifts a
    // stored 0 or negative start to 1.
    if (start.typeId() == QMetaType::LongLong || start.typeId() == QMetaType::Int)
        options.setCounterStartValue(start.toLongLong());
    const QVariant enabled = dictionary.value(kCounterEnabledKey);
    if (enabled.typeId() == QMetaType::Bool)
        options.setCounterEnabled(enabled.toBool());
    return options;
}
