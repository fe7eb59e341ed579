/*
 * Passes interface text lookups on to QXSLocalization, key and comment unchanged.
 */
#include "Frameworks/QXServices/UI/Helpers/QXUILocalized.h"

#include "Frameworks/QXServices/QXSLocalization.h"

QString qxuiLocalized(const QString& key, const QString& comment)
{
    return QXSLocalization::localizedStringForKey(key, comment);
}
