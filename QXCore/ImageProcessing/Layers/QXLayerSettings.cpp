/*
 * Loads the layer limits from a property list and turns an entry into an unsigned count. Unusable
 * input, from a missing file to a text value, ends as kQXNoLimit, which the protocol's qMin then
 * cuts to the row counts. The shared instance is filled on first use and is const from then on.
 */
#include "QXCore/ImageProcessing/Layers/QXLayerSettings.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Platform/QXPropertyList.h"

#include <cmath>

QXLayerSettings::QXLayerSettings(const QString& path)
{
    if (path.isEmpty())
        return;
    const std::optional<QVariant> value = QXPropertyList::readFile(path);
    if (value && value->typeId() == QMetaType::QVariantMap)
        m_settingsDic = value->toMap();
}

const QXLayerSettings& QXLayerSettings::settings()
{
    static const QXLayerSettings shared(
        QXBundle::appBundle().pathForResource(kQXLayerSettingsResourceName, QStringLiteral("plist")));
    return shared;
}

quint64 QXLayerSettings::unsignedIntegerForKey(const QString& key) const
{
    if (!m_settingsDic)
        return kQXNoLimit;
    // A missing key gives an invalid variant, which falls to the default case; a stored zero is a
    // real limit of zero.
    const QVariant value = m_settingsDic->value(key);
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int: {
        const qint64 number = value.toLongLong();
        // A negative limit is malformed; it must not wrap round to a huge one or block everything.
        return number < 0 ? kQXNoLimit : quint64(number);
    }
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return value.toULongLong();
    case QMetaType::Double: {
        const double number = value.toDouble();
        // The upper bound is 2 to the power of 64, the first value a quint64 cannot hold, where
        // the cast would be undefined. 25.7 becomes 25, while -0.5 is refused instead of being cut
        // to 0.
        if (!std::isfinite(number) || number < 0 || number >= 18446744073709551616.0)
            return kQXNoLimit;
        return quint64(number);
    }
    default:
        // Texts (even "10") and booleans are not numbers here.
        return kQXNoLimit;
    }
}
