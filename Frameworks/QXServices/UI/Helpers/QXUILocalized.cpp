#include "Frameworks/QXServices/UI/Helpers/QXUILocalized.h"

QString qxuiLocalized(const QString& key, const QString& comment)
{
    Q_UNUSED(comment);
    return key;
}
