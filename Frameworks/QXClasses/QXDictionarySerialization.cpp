/*
 * Writes a dictionary as XML property-list bytes and turns bytes into MD5 text, two steps that
 * together hash a dictionary.
 */
#include "Frameworks/QXClasses/QXDictionarySerialization.h"

#include "Platform/QXPropertyList.h"

#include <QCryptographicHash>

QByteArray plistSerialization(const QVariantMap& dictionary)
{
    return QXPropertyList::write(dictionary, QXPropertyList::Format::Xml);
}

QString md5(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}
