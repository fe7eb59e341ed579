/*
 * Builds the resource bytes and bundle folders that plug-in tests load. Property records are
 * joined into one resource, which is written to disk beside an Info.plist, and a sample bundle
 * also gets a compiled library.
 */
#include "PluginBundleFixture.h"

#include "Platform/QXPropertyList.h"

#include <QFile>
#include <QVariantMap>

namespace pluginfixture {

static QByteArray bigEndian(uint32_t v)
{
    QByteArray out(4, 0);
    // Shifts run 24, 16, 8, 0, so the value 1 becomes 0, 0, 0, 1.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    return out;
}

QByteArray property(const QByteArray& key, const QByteArray& value, uint32_t declaredLength)
{
    // The declared length is written as given, without comparing it to the value.
    QByteArray out = "8BIM" + key + bigEndian(0) + bigEndian(declaredLength) + value;
    // With a four-byte key the header is 16 bytes, so a 7-byte value makes 23 and gets one zero.
    while (out.size() % 4)
        out.append('\0');
    return out;
}

QByteArray pascal(const QByteArray& text)
{
    // The length takes one byte, so text may have at most 255 bytes.
    return char(text.size()) + text;
}

QByteArray filterPiPL(const QByteArray& name, const QByteArray& entry, const QByteArray& vers)
{
    // The explicit 8 keeps the zero bytes that would otherwise end the literal.
    return QByteArray("PiPL\0\0\0\1", 8) + property("kind", "8BFM") + property("vers", vers)
        + property("name", pascal(name)) + property("mi64", pascal(entry));
}

QString makeBundle(const QString& folder, const QString& name, const QByteArray& rsrc, const QString& packageType,
    const QString& rsrcName)
{
    const QString bundle = QDir(folder).filePath(name + QStringLiteral(".plugin"));
    QDir().mkpath(bundle + QStringLiteral("/Contents/Resources"));
    QVariantMap info{{QStringLiteral("CFBundlePackageType"), packageType},
        {QStringLiteral("CFBundleExecutable"), name}};
    QXPropertyList::writeFile(bundle + QStringLiteral("/Contents/Info.plist"), info);
    QFile file(bundle + QStringLiteral("/Contents/Resources/")
        + (rsrcName.isEmpty() ? name + QStringLiteral(".rsrc") : rsrcName));
    file.open(QIODevice::WriteOnly);
    file.write(rsrc);
    return bundle;
}

QString sampleBundle(const QString& folder, const QString& name)
{
    const QString bundle = makeBundle(folder, name, filterPiPL(name.toLatin1(), "PluginMain"));
    QDir().mkpath(bundle + QStringLiteral("/Contents/Linux"));
    // The copy is named after the bundle because Info.plist gives that name as the executable.
    QFile::copy(QStringLiteral(SAMPLE_PLUGIN_DIR "/SamplePlugin%1.so").arg(name),
        bundle + QStringLiteral("/Contents/Linux/") + name);
    return bundle;
}

} // namespace pluginfixture
