/*
 * Makes random upper-case UUID text and checks text for the braceless form; \z, unlike $, refuses
 * a trailing newline.
 */
#include "Platform/QXUUID.h"

#include <QRegularExpression>
#include <QUuid>

QString qxNewUUIDString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool qxIsCanonicalUUID(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    return pattern.match(text).hasMatch();
}
