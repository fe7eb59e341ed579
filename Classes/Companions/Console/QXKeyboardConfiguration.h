#pragma once

#include <QString>
#include <QVariantMap>

// The console link's service settings, from the resource list
// "TCPKeyboardPluginConfiguration" (read once). A port of zero, or no list, turns the
// link off.
class QXKeyboardConfiguration {
public:
    static inline const QString ResourceName = QStringLiteral("TCPKeyboardPluginConfiguration");
    static inline const QString kServiceType = QStringLiteral("kServiceType");
    static inline const QString kServiceName = QStringLiteral("kServiceName");
    static inline const QString kServiceDomain = QStringLiteral("kServiceDomain");
    static inline const QString kServicePort = QStringLiteral("kServicePort");
    static inline const QString kLoupedeckLayoutAppName = QStringLiteral("kLoupedeckLayoutAppName");

    // The shipped list; empty when it is missing or cannot be read.
    static const QVariantMap& configuration();

    static QString serviceType(const QVariantMap& list = configuration()) { return list.value(kServiceType).toString(); }
    static QString serviceName(const QVariantMap& list = configuration()) { return list.value(kServiceName).toString(); }
    static QString serviceDomain(const QVariantMap& list = configuration()) { return list.value(kServiceDomain).toString(); }
    // Zero for anything that is not a port number.
    static quint16 port(const QVariantMap& list = configuration());
    static bool isPluginEnable(const QVariantMap& list = configuration()) { return port(list) != 0; }
    static QString loupedeckLayoutAppName(const QVariantMap& list = configuration())
    {
        return list.value(kLoupedeckLayoutAppName).toString();
    }
};
