#pragma once

#include <QString>
#include <QVariantMap>

namespace qxconsole {

// A dictionary list of the application's resources; empty (and logged) when it is
// missing, unreadable or not a dictionary.
QVariantMap resourceDictionary(const QString& name);

} // namespace qxconsole
