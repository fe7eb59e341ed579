#pragma once

#include <QString>

class QXServiceUtils {
public:
    // The configured name, else the application's (QCoreApplication) name.
    static QString applicationName();
    // Empty goes back to the application's name.
    static void setApplicationName(const QString& name);
};
