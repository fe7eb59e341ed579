/*
 * Feeds hand-built resource bytes to the parser and checks the name, version and 64-bit entry
 * point it keeps. A record is the tag 8BIM, a four-letter key, four further bytes, a four-byte
 * big-endian length and the value. The first four tests pass bytes straight in; the last goes
 * through bundles on disk, where the declared type is checked before the resources. Results stay
 * in the parser, so a new one is made for each input.
 */
#include "Classes/PluginHost/QXPSRSRCParser.h"

#include "PluginBundleFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pluginfixture;

TEST(RSRCParser, ReadsVersionBytes)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int32_t expected;
    };
    // Read big-endian: 00 04 00 00 is 4 * 65536 = 262144, and 00 01 00 02 is 65536 + 2 = 65538.
    // When the upper two bytes are zero the result is 0, even with a 7 at the end. The explicit
    // sizes keep the zero bytes, at which a plain C string would stop.
    const Case cases[] = {
        {"major 4", QByteArray("\0\4\0\0", 4), 262144},
        {"major and minor", QByteArray("\0\1\0\2", 4), 65538},
        {"only the last byte", QByteArray("\0\0\0\7", 4), 0},
        {"all zero", QByteArray(4, 0), 0},
    };
    for (const auto& c : cases) {
        QXPSRSRCParser parser;
        parser.parseRsrcContent(filterPiPL("Invert", "EntryPoint", c.bytes));
        EXPECT_EQ(parser.vers(), c.expected) << c.name;
    }
}

TEST(RSRCParser, TakesTheFirstFilterPiPL)
{
    // A complete record set of another kind comes first; a parser that took the first name it met
    // would report Extension.
    const QByteArray other = property("kind", "8BXM") + property("name", pascal("Extension"))
        + property("mi64", pascal("ExtensionMain"));
    const QByteArray content = other + filterPiPL("First", "FirstMain") + filterPiPL("Second", "SecondMain");
    QXPSRSRCParser parser;
    parser.parseRsrcContent(content);
    EXPECT_TRUE(parser.isFilter());
    EXPECT_EQ(parser.name(), QStringLiteral("First"));
    EXPECT_EQ(parser.entryPointMacIntel64(), QStringLiteral("FirstMain"));
}

TEST(RSRCParser, ReadsALongPropertyByItsFourByteLength)
{
    // 300 bytes: a one-byte length field would read 44.
    QByteArray value = pascal(QByteArray(200, 'n'));
    // The name's own length byte says 200, so the zero padding up to 300 must not show up in it.
    // The entry point that follows is found only if the parser steps over the full 300 bytes.
    value.append(QByteArray(300 - value.size(), '\0'));
    const QByteArray content = property("kind", "8BFM") + property("name", value) + property("mi64", pascal("Main"));
    QXPSRSRCParser parser;
    parser.parseRsrcContent(content);
    EXPECT_EQ(parser.name(), QString(200, QLatin1Char('n')));
    EXPECT_EQ(parser.entryPointMacIntel64(), QStringLiteral("Main"));
}

TEST(RSRCParser, RefusesLengthsPastTheEnd)
{
    struct Case {
        const char* name;
        QByteArray content;
    };
    // A valid kind comes first so that parsing gets as far as the damaged record; the last case
    // damages the kind itself.
    const QByteArray kind = property("kind", "8BFM");
    // 0xFFFFFFF0 would wrap if added to a 32-bit offset: 50 plus it gives 34, which looks in
    // range. 0xF0 claims 240 characters where 3 follow. The literals are split after the hex
    // escapes because the next characters are hex digits too and would be read as part of them.
    const Case cases[] = {
        {"declared length beyond the file", kind + property("name", pascal("Abc"), 0xFFFFFFF0u)},
        {"pascal length beyond the value", kind + property("name", QByteArray("\xF0" "Abc", 4))},
        {"truncated length field", kind + QByteArray("8BIMname\0\0\0\0\0\0", 14)},
        {"record cut after its key", kind + QByteArray("8BIMmi64")},
        {"kind itself truncated", QByteArray("8BIMkind\0\0\0\0\0\0\0\x04" "8B", 18)},
    };
    for (const auto& c : cases) {
        QXPSRSRCParser parser;
        parser.parseRsrcContent(c.content);
        EXPECT_FALSE(parser.name()) << c.name;
        EXPECT_FALSE(parser.entryPointMacIntel64()) << c.name;
    }
}

TEST(RSRCParser, ParsesBundles)
{
    QTemporaryDir dir;
    // The extension is in capitals, so the resource file has to be found whatever its case.
    const QString upper = makeBundle(dir.path(), QStringLiteral("Upper"), filterPiPL("Upper", "UpperMain"),
        QStringLiteral("8BFM"), QStringLiteral("Upper.RSRC"));
    QXPSRSRCParser parser;
    EXPECT_TRUE(parser.parsePluginAtPath(upper));
    EXPECT_EQ(parser.name(), QStringLiteral("Upper"));

    // Not a filter: refused before its resources are read (they are not even there).
    const QString notFilter = makeBundle(dir.path(), QStringLiteral("Other"), {}, QStringLiteral("8BXM"));
    QFile::remove(notFilter + QStringLiteral("/Contents/Resources/Other.rsrc"));
    QXPSRSRCParser other;
    EXPECT_FALSE(other.parsePluginAtPath(notFilter));
    EXPECT_FALSE(other.isFilter());

    // The declared type is left at the helper's default here, so the refusal comes from the
    // missing resource file.
    const QString noRsrc = makeBundle(dir.path(), QStringLiteral("Bare"), {});
    QFile::remove(noRsrc + QStringLiteral("/Contents/Resources/Bare.rsrc"));
    QXPSRSRCParser bare;
    EXPECT_FALSE(bare.parsePluginAtPath(noRsrc));
}
