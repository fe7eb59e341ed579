/*
 * Checks the batch options as plain values, with no image processed. The tests set naming parts,
 * letter case, sizes and settings on an options object, then look at the file name it builds or at
 * what comes back after a copy, a dictionary or a preset file. Nothing is shared between the
 * tests. Reading is expected to be lenient about single fields and strict about the container: a
 * bad entry falls back or is limited, while a file without a complete dictionary is refused as a
 * whole.
 */
#include "Classes/Batch/QXBatchOptions.h"
#include "Classes/Batch/QXBatchSettingsKeys.h"
#include "Platform/QXPropertyList.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

// The source name is "photo" in each row. An empty base text keeps it, while a non-empty one takes
// its place, so "Trip " gives "Trip 7" with no "photo" in it.
TEST(BatchOptions, NamesOutputsByPrefixBaseAndSuffix)
{
    struct Case {
        QString prefix, base, suffix;
        bool prefixCounter, baseCounter, suffixCounter;
        // Applied to the base name counter alone; the suffix counter row relies on the default
        // start of 1.
        qint64 start;
        // Counts from zero and is added to the start: 5 + 2 gives "Trip 7". With the counters off
        // it leaves no trace, as in the row with index 3.
        qint64 index;
        QString expected;
    } cases[] = {
        {"", "", "", false, false, false, 1, 0, "photo"},
        {"web_", "", "_small", false, false, false, 1, 3, "web_photo_small"},
        {"", "Trip ", "", false, true, false, 5, 2, "Trip 7"},
        {"", "", "-", false, false, true, 1, 0, "photo-1"},
        {"a/../b", "", "", false, false, false, 1, 0, "a___bphoto"},
        {"..", "", "", false, false, false, 1, 0, "_photo"},
        {".", "", "", false, false, false, 1, 0, "_.photo"},
        {QStringLiteral("x\ny"), "", "", false, false, false, 1, 0, "x_yphoto"},
        // Bidirectional controls go: "photo\u202Egpj.exe" must not read as "photoexe.jpg".
        {"", QStringLiteral("photo\u202Egpj.exe"), "", false, false, false, 1, 0, "photogpj.exe"},
        {QStringLiteral("\u2066a\u2069\u200F"), "", QStringLiteral("\u202Ab\u202C"), false, false, false, 1, 0, "aphotob"},
    };
    // Separators and parent references become one underscore apiece: in "a/../b" the slash, the
    // two dots and the second slash give "a___b". A leading single dot is kept but gets an
    // underscore before it.
    for (const Case& c : cases) {
        QXBatchOptions options = QXBatchOptions::newBatchOptions();
        options.prefixNamingOptions().setStringValue(c.prefix);
        options.prefixNamingOptions().setCounterEnabled(c.prefixCounter);
        options.baseNameNamingOptions().setStringValue(c.base);
        options.baseNameNamingOptions().setCounterEnabled(c.baseCounter);
        options.baseNameNamingOptions().setCounterStartValue(c.start);
        options.suffixNamingOptions().setStringValue(c.suffix);
        options.suffixNamingOptions().setCounterEnabled(c.suffixCounter);
        const std::optional<QString> name = options.properFileNameFromName(QStringLiteral("photo"), c.index);
        // Must be an ASSERT, as the lines below dereference the optional.
        ASSERT_TRUE(name.has_value()) << c.prefix.toStdString();
        EXPECT_EQ(*name, c.expected) << c.prefix.toStdString();
        // These three hold whatever the row expects: the name stays one path component, has no
        // parent reference and is not hidden by a leading dot.
        EXPECT_FALSE(name->contains(u'/'));
        EXPECT_FALSE(name->contains(QStringLiteral("..")));
        EXPECT_FALSE(name->startsWith(u'.'));
    }
    QXBatchOptions options;
    // A base of blanks counts as no base, and with an empty source name nothing is left to build
    // from, so there is no name at all.
    options.baseNameNamingOptions().setStringValue(QStringLiteral("  "));
    EXPECT_FALSE(options.properFileNameFromName(QString(), 0).has_value());
    // A start of 0 is not kept; it reads back as 1.
    options.prefixNamingOptions().setCounterStartValue(0);
    EXPECT_EQ(options.prefixNamingOptions().counterStartValue(), 1);
}

// The case applies to the joined name, source part included. Upper case may lengthen it: "Straße"
// has six letters, "STRASSE" seven. Index 1 with the default start of 1 gives the final 2.
TEST(BatchOptions, WritesTheWholeNameInTheChosenLetterCase)
{
    struct Case {
        QXBatchLetterCase letterCase;
        QString expected;
    } cases[] = {
        {QXBatchLetterCase::Keep, QStringLiteral("Web_Straße_Ünï-2")},
        {QXBatchLetterCase::Lower, QStringLiteral("web_straße_ünï-2")},
        {QXBatchLetterCase::Upper, QStringLiteral("WEB_STRASSE_ÜNÏ-2")},
    };
    for (const Case& c : cases) {
        QXBatchOptions options = QXBatchOptions::newBatchOptions();
        options.prefixNamingOptions().setStringValue(QStringLiteral("Web_"));
        options.suffixNamingOptions().setStringValue(QStringLiteral("-"));
        options.suffixNamingOptions().setCounterEnabled(true);
        options.setLetterCase(c.letterCase);
        EXPECT_EQ(options.properFileNameFromName(QStringLiteral("Straße_Ünï"), 1), c.expected) << int(c.letterCase);

        // The case is kept with the options and read back; an unknown or mistyped case reads as kept.
        EXPECT_EQ(QXBatchOptions::fromDictionary(options.dictionary()).letterCase(), c.letterCase);
    }
    // Two integers that match no letter case and a string; the word "upper" is not looked up by
    // name.
    for (const QVariant& stored : {QVariant(qint64(3)), QVariant(qint64(-1)), QVariant(QStringLiteral("upper"))}) {
        QVariantMap dictionary = QXBatchOptions::newBatchOptions().dictionary();
        dictionary.insert(QStringLiteral("letterCase"), stored);
        EXPECT_EQ(QXBatchOptions::fromDictionary(dictionary).letterCase(), QXBatchLetterCase::Keep) << stored.toString().toStdString();
    }
}

TEST(BatchOptions, CopiesCompareAndSurviveTheFileForm)
{
    QXBatchOptions options = QXBatchOptions::newBatchOptions();
    options.setSaveType(QXImageDestination::TypeTIFF);
    options.setTiffCompression(8);
    options.setDepth(16);
    options.setSizeToFitType(3);
    options.setDimensions(QSizeF(640, 480));
    options.setLongEdge(1234.5);
    options.setChooseFolder(true);
    options.setOutputFolderPath(QStringLiteral("/tmp/out"));
    options.setName(QStringLiteral("Web"));
    options.suffixNamingOptions().setStringValue(QStringLiteral("_w"));
    options.suffixNamingOptions().setCounterEnabled(true);
    options.suffixNamingOptions().setCounterStartValue(3);
    // The map is a local copy, so the edits count once it is set back.
    QVariantMap settings = options.imageProcessingSettings();
    settings.insert(kQXZevraneBatchSettingsSharpeningLevel, qint64(2));
    settings.insert(kQXZevraneBatchSettingsAlignment, true);
    options.setImageProcessingSettings(settings);

    QXBatchOptions copy = options.copy();
    EXPECT_EQ(copy, options);
    // The naming options are changed in place through their accessor. A copy that shared them
    // would change the original too, which must keep its 3.
    copy.suffixNamingOptions().setCounterStartValue(4);
    EXPECT_NE(copy, options);
    EXPECT_EQ(options.suffixNamingOptions().counterStartValue(), 3);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("web.") + kQXBatchOptionsPresetExtension);
    ASSERT_TRUE(options.writeToFile(path));
    const std::optional<QXBatchOptions> read = QXBatchOptions::readFromFile(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, options);
}

TEST(BatchOptions, ReadsFieldByFieldAndRefusesWhatIsNotOptions)
{
    QVariantMap dictionary = QXBatchOptions::newBatchOptions().dictionary();
    dictionary.insert(QStringLiteral("depth"), QStringLiteral("sixteen")); // wrong type: default kept
    dictionary.insert(QStringLiteral("compressionQuality"), 7.0);          // limited to 0…1
    // A key the options do not know must not disturb the fields around it.
    dictionary.insert(QStringLiteral("NSKeyedArchiveRoot"), QStringLiteral("$class"));
    const QXBatchOptions read = QXBatchOptions::fromDictionary(dictionary);
    EXPECT_EQ(read.depth(), 8);
    EXPECT_DOUBLE_EQ(read.compressionQuality(), 1.0);

    QTemporaryDir folder;
    const QString list = folder.filePath(QStringLiteral("list.zvbo"));
    // A well-formed property list, but its root is an array where a dictionary is needed.
    ASSERT_TRUE(QXPropertyList::writeFile(list, QVariantList{1, 2}));
    QXError error;
    EXPECT_FALSE(QXBatchOptions::readFromFile(list, &error).has_value());
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    const QString broken = folder.filePath(QStringLiteral("broken.zvbo"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Cut off inside the dictionary, so parsing itself fails. The read below also shows that the
    // error argument may be left out.
    file.write("<?xml version=\"1.0\"?><plist><dict><key>a</key>");
    file.close();
    EXPECT_FALSE(QXBatchOptions::readFromFile(broken).has_value());
}
