/*
 * Checks that property lists survive being written and read in XML and binary, and that damaged or
 * unwritable input is refused with an error. The round-trip test builds one large sample, writes
 * it, reads it back, compares value and type at each depth, then writes the result again and
 * compares bytes. Further tests cover key order, digests that must agree between two processes,
 * hand-built malformed binary data and writing to disk. The digest test starts this same
 * executable again, and a global test environment, switched on by an environment variable, makes
 * that second process print its digest and exit.
 */
#include "Platform/QXPropertyList.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QPointF>
#include <QProcess>
#include <QTemporaryDir>
#include <QVariantHash>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using Format = QXPropertyList::Format;

// The fixed UTC zone keeps the sample dates the same on every machine, whatever its local time
// zone.
QDateTime utc(qint64 msecsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC);
}

// One of every value type, each with its awkward cases.
QVariantMap everyType(Format format)
{
    // XML keeps dates to the second; the binary form to the millisecond.
    const qint64 fraction = format == Format::Binary ? 250 : 0;
    // Several entries sit on an edge. 3.0 must come back as a real and not as the integer 3, and
    // 5e-324 is the smallest positive double. The text holds XML markup, the sequence that ends a
    // CDATA section and a character outside the 16-bit range. The data needs its explicit length
    // 6, because its first byte is zero. Binary dates count seconds from the start of 2001, so the
    // 1990 date is stored as a negative number.
    return {
        { QStringLiteral("true"), true },
        { QStringLiteral("false"), false },
        { QStringLiteral("zero"), qint64(0) },
        { QStringLiteral("one"), 1 },
        { QStringLiteral("negative"), qint64(-5) },
        { QStringLiteral("int64 max"), std::numeric_limits<qint64>::max() },
        { QStringLiteral("int64 min"), std::numeric_limits<qint64>::min() },
        { QStringLiteral("whole real"), 3.0 },
        { QStringLiteral("real"), 0.1 },
        { QStringLiteral("tiny real"), 5e-324 },
        { QStringLiteral("huge real"), -1.7976931348623157e308 },
        { QStringLiteral("text"), QStringLiteral("héllo <&> \"quoted\" ]]> 🎞") },
        { QStringLiteral("empty text"), QString() },
        { QStringLiteral("data"), QByteArray("\x00\x01\xff<&>", 6) },
        { QStringLiteral("empty data"), QByteArray() },
        { QStringLiteral("date"), utc(1525429230000 + fraction) },
        { QStringLiteral("date before 2001"), utc(631152000000 + 1000 + fraction) },
        { QStringLiteral("list"),
            QVariantList { 1, QStringLiteral("two"), 3.5, QVariantList {}, QVariantMap {} } },
        { QStringLiteral("nested"),
            QVariantMap { { QStringLiteral("inner"), QVariantMap { { QStringLiteral("deep"), true } } } } },
        { QStringLiteral("ünïcode kéy"), 7 },
    };
}

// Property lists carry a single integer type, read back as a 64-bit value, so a sample given as
// int, such as 1, is expected as LongLong. Other types must come back unchanged.
int expectedType(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QMetaType::LongLong;
    case QMetaType::QString:
        return QMetaType::QString;
    default:
        return value.typeId();
    }
}

// Walks both values together, calling itself for each map entry and list item, and extends the
// path as it goes, so a mismatch is reported at a place such as xml/list[2] or
// xml/nested/inner/deep. It must return void, because the ASSERT macros leave by a plain return.
// Such a return ends this level only: the caller goes on with the next sibling.
void expectSameTyped(const QVariant& expected, const QVariant& actual, const QString& where)
{
    SCOPED_TRACE(where.toStdString());
    // The type is settled before the value, since the conversions below would let an integer pass
    // for a real or a text for a number.
    ASSERT_EQ(actual.typeId(), expectedType(expected)) << actual.typeName();
    if (expected.typeId() == QMetaType::QVariantMap) {
        const QVariantMap e = expected.toMap();
        const QVariantMap a = actual.toMap();
        // Keys are compared as whole lists first. With a key missing, value() would hand back an
        // invalid variant and the failure would look like a wrong type.
        ASSERT_EQ(a.keys(), e.keys());
        for (auto it = e.cbegin(); it != e.cend(); ++it)
            expectSameTyped(it.value(), a.value(it.key()), where + u'/' + it.key());
    } else if (expected.typeId() == QMetaType::QVariantList) {
        const QVariantList e = expected.toList();
        const QVariantList a = actual.toList();
        // Equal sizes are a precondition of the loop, which indexes both lists with the same i.
        ASSERT_EQ(a.size(), e.size());
        for (qsizetype i = 0; i < e.size(); ++i)
            expectSameTyped(e[i], a[i], where + u'[' + QString::number(i) + u']');
    } else if (expected.typeId() == QMetaType::Double) {
        // Compared exactly, with no tolerance, so a real such as 0.1 written with too few digits
        // fails here.
        EXPECT_EQ(actual.toDouble(), expected.toDouble());
    } else if (expected.typeId() == QMetaType::QDateTime) {
        // Compares the instant in milliseconds; how the time zone is expressed plays no part.
        EXPECT_EQ(actual.toDateTime().toMSecsSinceEpoch(), expected.toDateTime().toMSecsSinceEpoch());
    } else {
        EXPECT_EQ(actual, expected);
    }
}

// Returns 32 hex digits, the MD5 of the XML form. The caller compares them between insertion
// orders and between processes, so the content must depend on nothing but the fixed key list.
QByteArray digestOfSample(bool reversed)
{
    // The same dictionary built in two insertion orders, and partly as a hash
    // whose order depends on the process's hash seed.
    QVariantHash inner;
    // A QVariantMap sorts its own keys, so only the inner hash can bring an unstable order to the
    // writer.
    QVariantMap outer;
    QStringList keys = { QStringLiteral("Zeta"), QStringLiteral("alpha"), QStringLiteral("Beta"),
        QStringLiteral("ß"), QStringLiteral("1"), QStringLiteral("layer 10"), QStringLiteral("layer 9") };
    if (reversed)
        std::reverse(keys.begin(), keys.end());
    for (const QString& key : keys) {
        // Key lengths give a mix of whole and fractional reals: "Zeta" has 4 characters and stores
        // 5.0, "layer 9" has 7 and stores 8.75.
        inner.insert(key, key.size() * 1.25);
        outer.insert(key, QVariantList { key, qint64(key.size()) });
    }
    outer.insert(QStringLiteral("inner"), inner);
    return QCryptographicHash::hash(QXPropertyList::write(outer, Format::Xml), QCryptographicHash::Md5)
        .toHex();
}

} // namespace

// The samples differ by format because the two forms keep dates with different precision. The
// reader is not told the format and has to recognise it from the bytes.
TEST(QXPropertyList, EveryValueTypeRoundTripsWithItsTypeInBothForms)
{
    for (Format format : { Format::Xml, Format::Binary }) {
        const QVariantMap original = everyType(format);
        const QByteArray bytes = QXPropertyList::write(original, format);
        ASSERT_FALSE(bytes.isEmpty());
        // The binary signature must be there for binary and absent for XML, so one comparison
        // checks both directions.
        EXPECT_EQ(bytes.startsWith("bplist00"), format == Format::Binary);
        QXError error;
        const std::optional<QVariant> back = QXPropertyList::read(bytes, &error);
        // Stops the test here if reading failed, since the lines below dereference the optional.
        ASSERT_TRUE(back) << error.localizedDescription().toStdString();
        expectSameTyped(
            original, *back, format == Format::Xml ? QStringLiteral("xml") : QStringLiteral("binary"));
        // Written again, it is the same bytes.
        EXPECT_EQ(QXPropertyList::write(*back, format), bytes);
    }
}

TEST(QXPropertyList, SpecialRealsSurvive)
{
    for (Format format : { Format::Xml, Format::Binary }) {
        const QVariantList reals = { std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), -0.0 };
        const auto back = QXPropertyList::read(QXPropertyList::write(reals, format));
        ASSERT_TRUE(back);
        const QVariantList list = back->toList();
        ASSERT_EQ(list.size(), 4);
        EXPECT_EQ(list[0].toDouble(), std::numeric_limits<double>::infinity());
        EXPECT_EQ(list[1].toDouble(), -std::numeric_limits<double>::infinity());
        // NaN is not equal to itself, so an equality check could not succeed here.
        EXPECT_TRUE(std::isnan(list[2].toDouble()));
        EXPECT_EQ(list[0].typeId(), QMetaType::Double);
    }
}

// Writes the same entries from a hash and from a sorted map and expects identical bytes, then
// checks the order of the keys in the XML.
TEST(QXPropertyList, KeysAreWrittenInSortedOrderWhateverTheInsertionOrder)
{
    QVariantHash hash;
    for (const char* key : { "b", "a", "C", "layer 10", "layer 9" })
        hash.insert(QString::fromLatin1(key), 1);
    QVariantMap map;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        map.insert(it.key(), it.value());
    const QByteArray fromHash = QXPropertyList::write(hash);
    EXPECT_EQ(fromHash, QXPropertyList::write(map));
    const QString xml = QString::fromUtf8(fromHash);
    // Starting at -1 makes a missing key fail as well: indexOf() then gives -1, which is not
    // greater than any earlier position.
    qsizetype last = -1;
    // The order goes by character code, not by language or number: "C" comes before "a", and
    // "layer 10" before "layer 9" because 1 sorts before 9.
    for (const char* key : { "C", "a", "b", "layer 10", "layer 9" }) {
        const qsizetype at = xml.indexOf(QStringLiteral("<key>%1</key>").arg(QString::fromLatin1(key)));
        EXPECT_GT(at, last) << key;
        last = at;
    }
}

// First compares both insertion orders inside this process, then runs the executable again and
// compares with the digest it prints.
TEST(QXPropertyList, EqualDictionariesHashEquallyAcrossProcesses)
{
    const QByteArray here = digestOfSample(false);
    EXPECT_EQ(here, digestOfSample(true));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // This variable is what DigestChild looks for. The rest of the environment is inherited, so
    // the child starts under the same conditions as this process.
    environment.insert(QStringLiteral("ZEVRANE_PLIST_DIGEST_CHILD"), QStringLiteral("1"));
    // A different hash seed, so a seed-dependent order would show.
    environment.insert(QStringLiteral("QT_HASH_SEED"), QStringLiteral("12345"));
    child.setProcessEnvironment(environment);
    // The filter names a quick test other than this one, so a child that failed to exit early
    // would not start children of its own.
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=QXPropertyList.KeysAreWrittenInSortedOrderWhateverTheInsertionOrder") });
    ASSERT_TRUE(child.waitForFinished(20000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    const QByteArray output = child.readAllStandardOutput();
    // The test framework may print lines of its own first, so the marker is searched for. The
    // digest begins 7 characters later, the length of "DIGEST:", and is 32 characters long.
    const qsizetype at = output.indexOf("DIGEST:");
    ASSERT_GE(at, 0) << output.toStdString();
    EXPECT_EQ(output.mid(at + 7, 32), here);
}

// The second process of the test above prints its digest and ends before any test runs, so the
// helper is in no test list and no run reports it.
namespace {
// Environments are set up before the first test, which lets the child finish without running one.
class DigestChild : public testing::Environment {
public:
    void SetUp() override
    {
        // In an ordinary run the variable is unset, and the environment does nothing.
        if (qEnvironmentVariableIsEmpty("ZEVRANE_PLIST_DIGEST_CHILD"))
            return;
        printf("DIGEST:%s\n", digestOfSample(true).constData());
        // _Exit() does not flush stdio buffers, so without this line the digest could be lost when
        // output goes to a pipe.
        fflush(stdout);
        std::_Exit(0);
    }
};
// Initialising this variable registers the environment before main() runs. The framework takes
// ownership of the object, so it must not be deleted here.
[[maybe_unused]] testing::Environment* const kDigestChild = testing::AddGlobalTestEnvironment(new DigestChild);
} // namespace

// Each case must fail with the same domain, code and wording, whichever form the input resembles.
TEST(QXPropertyList, WhatIsNotAPropertyListGivesAClearError)
{
    const QByteArray validBinary
        = QXPropertyList::write(QVariantMap { { QStringLiteral("a"), 1 } }, Format::Binary);
    QByteArray badOffsets = validBinary;
    // The last 8 bytes of a binary list hold the big-endian position of the offset table, so
    // changing the final byte moves the table to 255 or beyond.
    badOffsets[badOffsets.size() - 1] = char(0xff); // offset table beyond the data
    // A two-item list turned into a one-entry dictionary whose key is an integer.
    QByteArray keyNotText = QXPropertyList::write(QVariantList { 1, 2 }, Format::Binary);
    // 0xA2 marks an array of two items and 0xD1 a dictionary of one entry. Both are followed by
    // two object references, so the layout stays valid and only the key's type is wrong.
    keyNotText[keyNotText.indexOf(char(0xA2))] = char(0xD1);
    const struct {
        const char* label;
        QByteArray data;
    } cases[] = {
        { "empty", QByteArray() },
        { "plain text", "hello, world" },
        { "JSON", "{\"a\": 1}" },
        { "truncated XML",
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><integer>1</integer>" },
        { "key without value", "<plist><dict><key>a</key></dict></plist>" },
        { "value without key", "<plist><dict><string>a</string></dict></plist>" },
        { "bad integer", "<plist><integer>12x</integer></plist>" },
        { "bad real", "<plist><real>abc</real></plist>" },
        { "bad date", "<plist><date>2018-13-45T99:00:00Z</date></plist>" },
        { "bad Base64", "<plist><data>@@@@</data></plist>" },
        { "unknown element", "<plist><thing/></plist>" },
        { "two values", "<plist><true/><false/></plist>" },
        { "external entity",
            "<!DOCTYPE plist [<!ENTITY x SYSTEM "
            "\"file:///etc/passwd\">]><plist><string>&x;</string></plist>" },
        { "binary header only", "bplist00" },
        { "binary, damaged offsets", badOffsets },
        { "binary, truncated", validBinary.left(validBinary.size() - 5) },
        { "binary, unknown version", "bplist17" + validBinary.mid(8) },
        { "binary, dictionary key not text", keyNotText },
    };
    for (const auto& c : cases) {
        // A new error for each case, so that one left by an earlier case cannot satisfy the
        // checks.
        QXError error;
        EXPECT_FALSE(QXPropertyList::read(c.data, &error)) << c.label;
        EXPECT_EQ(error.domain(), QXPropertyList::ErrorDomain) << c.label;
        EXPECT_EQ(error.code(), QXPropertyList::NotAPropertyList) << c.label;
        EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("not a valid property list")))
            << c.label;
    }
}

TEST(QXPropertyList, HostileStructureIsRefusedNotFollowed)
{
    // Nesting far deeper than any document of ours.
    QByteArray deep = "<plist>";
    // Every array is closed again below, so the document is well formed and depth is the only
    // ground for refusing it.
    for (int i = 0; i < 20000; ++i)
        deep += "<array>";
    for (int i = 0; i < 20000; ++i)
        deep += "</array>";
    deep += "</plist>";
    QXError error;
    EXPECT_FALSE(QXPropertyList::read(deep, &error));
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("nested too deeply")));

    // A binary list that contains itself: one array object whose only item is object 0.
    const QByteArray cyclic = QByteArray("bplist00") + QByteArray("\xA1\x00", 2) + QByteArray(1, char(8))
        + QByteArray(6, '\0') + QByteArray("\x01\x01", 2) + QByteArray(7, '\0') + QByteArray(1, char(1))
        + QByteArray(8, '\0') + QByteArray(7, '\0') + QByteArray(1, char(10));
    // The layout is 8 bytes of signature, the 2-byte array at offset 8, a 1-byte offset table at
    // 10 and the 32-byte trailer. The trailer gives one-byte offsets and references, one object,
    // top object 0 and table position 10.
    ASSERT_EQ(cyclic.size(), 8 + 2 + 1 + 32);
    EXPECT_FALSE(QXPropertyList::read(cyclic, &error));
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("contains itself")))
        << error.localizedDescription().toStdString();

    // Shared lists that would expand to 2^40 values.
    QByteArray bomb = "bplist00";
    // Collects the one-byte position of each object while the objects are appended, to become the
    // offset table.
    QByteArray offsets;
    const int levels = 40;
    // Objects 0 to 38 are two-item lists that name the next object twice, and object 39 is the
    // single value true. Each level doubles the count, though the whole input is under 200 bytes.
    for (int i = 0; i < levels; ++i) {
        offsets += char(bomb.size());
        if (i + 1 < levels)
            bomb += QByteArray("\xA2", 1) + char(i + 1) + char(i + 1);
        else
            bomb += char(0x09);
    }
    // Taken before the table is appended. It comes to 8 + 39 * 3 + 1 = 126, so this position and
    // each object offset fit in one byte; more levels could break that.
    const int tableOffset = bomb.size();
    bomb += offsets;
    bomb += QByteArray(6, '\0') + QByteArray("\x01\x01", 2) + QByteArray(7, '\0') + char(levels)
        + QByteArray(8, '\0') + QByteArray(7, '\0') + char(tableOffset);
    EXPECT_FALSE(QXPropertyList::read(bomb, &error));
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("too many values")))
        << error.localizedDescription().toStdString();
}

TEST(QXPropertyList, UnwritableValuesAreRefusedAndFilesAreWrittenAtomically)
{
    // A refusal shows as an empty result. Unsupported here are an invalid value, also when nested
    // in a map, a point, text with a NUL character, and 9223372036854775808, one more than a
    // signed 64-bit integer holds.
    for (const QVariant& value :
        { QVariant(), QVariant(QPointF(1, 2)), QVariant(QVariantMap { { QStringLiteral("a"), QVariant() } }),
            QVariant(QString::fromLatin1("nul\0inside", 10)),
            QVariant(quint64(std::numeric_limits<qint64>::max()) + 1) })
        EXPECT_TRUE(QXPropertyList::write(value).isEmpty()) << value.typeName();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state.plist"));
    QXError error;
    ASSERT_TRUE(QXPropertyList::writeFile(
        path, QVariantMap { { QStringLiteral("Version"), 2 } }, Format::Xml, &error));
    // Aims at the file just written, so the read below can show that a refused value leaves the
    // earlier content in place.
    EXPECT_FALSE(QXPropertyList::writeFile(path, QVariant(QPointF()), Format::Xml, &error));
    EXPECT_EQ(error.code(), QXPropertyList::UnsupportedValue);
    const auto back = QXPropertyList::readFile(path, &error);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toMap().value(QStringLiteral("Version")).toLongLong(), 2); // the old file is whole

    EXPECT_FALSE(QXPropertyList::readFile(dir.filePath(QStringLiteral("missing.plist")), &error));
    EXPECT_EQ(error.code(), QXPropertyList::FileError);
    // The parent folder does not exist, and writing is expected to fail and not to create it.
    EXPECT_FALSE(QXPropertyList::writeFile(
        dir.filePath(QStringLiteral("no/such/folder.plist")), QVariantList {}, Format::Xml, &error));
    EXPECT_TRUE(error.isError());
}

TEST(QXPropertyList, ReadsTheFormsOtherWritersUse)
{
    // One document gathers the variations: a doctype, a comment, a hexadecimal integer, Base64
    // broken by whitespace, half a second in a date, a character reference and a repeated key. A
    // plain doctype is accepted, unlike the one above that declares an entity.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                           "<plist version=\"1.0\"><!-- comment --><dict>\n"
                           "  <key>hex</key><integer>0x1F</integer>\n"
                           "  <key>data</key><data>\n\tAAEC\n\tAw==\n</data>\n"
                           "  <key>when</key><date>2018-05-04T10:20:30.5Z</date>\n"
                           "  <key>entity</key><string>a&#x263A;&lt;</string>\n"
                           "  <key>dup</key><integer>1</integer><key>dup</key><integer>2</integer>\n"
                           "</dict></plist>\n";
    QXError error;
    const auto value = QXPropertyList::read(xml, &error);
    ASSERT_TRUE(value) << error.localizedDescription().toStdString();
    const QVariantMap map = value->toMap();
    // 0x1F is 16 + 15 = 31.
    EXPECT_EQ(map.value(QStringLiteral("hex")).toLongLong(), 31);
    // With the whitespace dropped the text is AAECAw==, where AAEC gives bytes 0, 1, 2 and Aw==
    // gives 3.
    EXPECT_EQ(map.value(QStringLiteral("data")).toByteArray(), QByteArray("\x00\x01\x02\x03", 4));
    EXPECT_EQ(map.value(QStringLiteral("when")).toDateTime(), utc(1525429230500));
    EXPECT_EQ(map.value(QStringLiteral("entity")).toString(), QStringLiteral("a☺<"));
    // When a key is repeated, the later value wins.
    EXPECT_EQ(map.value(QStringLiteral("dup")).toLongLong(), 2);
}
