#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstdint>

// Resource bytes and bundle folders for the plug-in host's tests.
namespace pluginfixture {

// One "8BIM" property record: key, identifier 0, 4-byte big-endian length, value padded to 4.
QByteArray property(const QByteArray& key, const QByteArray& value, uint32_t declaredLength);
inline QByteArray property(const QByteArray& key, const QByteArray& value)
{
    return property(key, value, static_cast<uint32_t>(value.size()));
}
QByteArray pascal(const QByteArray& text);
QByteArray filterPiPL(const QByteArray& name, const QByteArray& entry, const QByteArray& vers = QByteArray("\0\1\0\0", 4));

// Makes "<folder>/<name>.plugin" with Info.plist and "Contents/Resources/<rsrcName>"; answers the bundle path.
QString makeBundle(const QString& folder, const QString& name, const QByteArray& rsrc,
    const QString& packageType = QStringLiteral("8BFM"), const QString& rsrcName = {});

// A bundle in `folder` around the sample plug-in `name` of tests/plugins (Invert, Tiles, Crash, ...).
QString sampleBundle(const QString& folder, const QString& name);

} // namespace pluginfixture
