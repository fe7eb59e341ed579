#pragma once

#include <QString>
#include <QVariantMap>

class QXServiceUtils {
public:
    // The resource that holds the application's outside links by key.
    static inline const QString ExternalPropertiesName = QStringLiteral("ExternalProperties");

    // Links (texts) by key from "ExternalProperties.plist" in the application's
    // resources; empty when the file is missing or not a dictionary.
    static QVariantMap externalProperties();

    // The service prefix of the app-group container the application and its
    // extension share; both builds put the same prefix before their identifier.
    static inline const QString ServiceContainerPrefix = QStringLiteral("group");
    static QString containerIdentifier() { return ServiceContainerPrefix; }

    // The configured name, else the application's (QCoreApplication) name.
    static QString applicationName();
    // Empty goes back to the application's name.
    static void setApplicationName(const QString& name);
};
