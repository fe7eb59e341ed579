/*
 * Follows a single preset through its forms: a dictionary, a plain file in several encodings, and
 * a package folder that carries resources and thumbnails. Most tests build a QXPreset from a
 * dictionary, save, rename or remove it, and compare the folder and the stored plist afterwards.
 * The preset finds its place from its group and its identifier, so the Custom folder is prepared
 * before a save. Failure tests check both the error code and that the files on disk stayed as they
 * were.
 */
#include "PresetTestSupport.h"

#include "QXCore/Services/Presets/QXPresetConstants.h"

#include <QFileInfo>

namespace {

using Format = QXPropertyList::Format;

} // namespace

class Presets : public PresetStoreTest { };

TEST_F(Presets, ExtensionsComeFromTheDeclaredDocumentTypes)
{
    // These two answers come from the application's own declarations, while the lookups below use
    // a dictionary made here.
    EXPECT_EQ(QXPresetConstants::presetFileExtension(), "zvp");
    EXPECT_FALSE(QXPresetConstants::presetPackFileExtension().isEmpty());
    // The last entry of a type name wins, and an undeclared type has no extension.
    const QVariantMap info { { QXPresetConstants::kDocumentTypesKey,
                               QVariantList { QVariantMap { { "CFBundleTypeName", "Preset" },
                                                            { "CFBundleTypeExtensions", QStringList { "a", "b" } } },
                                              QVariantMap { { "CFBundleTypeName", "Preset" },
                                                            { "CFBundleTypeExtensions", QStringList { "c" } } } } } };
    // The second "Preset" entry replaces the first as a whole, so the answer is "c" and neither
    // "a" nor "b".
    EXPECT_EQ(QXPresetConstants::extensionForDocumentType(info, "Preset"), "c");
    EXPECT_TRUE(QXPresetConstants::extensionForDocumentType(info, "PresetPack").isEmpty());
}

TEST_F(Presets, DictionaryFormReadsAndWritesTheIdentityKeys)
{
    QVariantMap dictionary = presetDictionary("Warm", "ABC", "Vivid");
    // Outside the range of one byte on purpose: 300 is 256 + 44, so 44 remains.
    dictionary.insert(QXPreset::kPriorityKey, 300);
    dictionary.insert("Unrelated", 1);
    const QXPreset preset(dictionary);
    EXPECT_EQ(preset.priority(), 44); // one byte: 300 keeps its low eight bits
    EXPECT_EQ(preset.amount(), 1.0f);
    EXPECT_EQ(preset.name(), "Warm");
    const QVariantMap written = preset.serialize();
    EXPECT_EQ(written.value(QXPreset::kUuidKey), "ABC");
    EXPECT_EQ(written.value(QXPreset::kGroupIdentifierKey), "Vivid");
    EXPECT_EQ(written.value(QXPreset::kIdentifierKey), "Warm.zvp");
    // The cut happens when the dictionary is read, so the file receives 44 and not the 300 it came
    // from.
    EXPECT_EQ(written.value(QXPreset::kPriorityKey).toInt(), 44);
    // Keys the preset does not know are not carried along, so reading and saving a dictionary can
    // lose foreign entries.
    EXPECT_FALSE(written.contains("Unrelated"));

    // Only layers are given. The group falls back to Custom, the priority to 0, and the uuid is
    // made up.
    const QVariantMap bare { { QXPreset::kAdjustmentLayersKey, QVariantList { 1 } } };
    // Two presets from the same dictionary show that a missing uuid is generated for each object
    // and not derived from the content.
    const QXPreset first(bare), second(bare);
    EXPECT_EQ(first.groupIdentifier(), "Custom");
    EXPECT_EQ(first.priority(), 0);
    EXPECT_FALSE(first.uuid().isEmpty());
    EXPECT_NE(first.uuid(), second.uuid());
    // The key must not be added as a default, because its mere presence, even with an empty map,
    // turns the saved preset into a package.
    EXPECT_FALSE(first.layersInfo().contains(QXPreset::kCachedResourcesKey));
}

TEST_F(Presets, PlainFilesReadInEveryForm)
{
    const QVariantMap dictionary = presetDictionary("P", "U1");
    const QByteArray xml = QXPropertyList::write(dictionary, Format::Xml);
    const QByteArray binary = QXPropertyList::write(dictionary, Format::Binary);
    QByteArray broken = xml.toBase64();
    // Puts a line break inside the base64 text. The bytes around it are still valid, so the
    // refusal shows that the decoding is strict.
    broken.insert(40, '\n');
    // The case name also serves as the file name, so each form gets its own file and its own
    // expected identifier. The base64 of a list decodes well but has no dictionary at its root,
    // which is why it must not read.
    struct Case {
        const char* name;
        QByteArray bytes;
        bool reads;
    } cases[] = {
        { "xml", xml, true },
        { "binary", binary, true },
        { "base64 of xml", xml.toBase64(), true },
        { "base64 of binary", binary.toBase64(), true },
        { "base64 broken into lines", broken, false },
        { "base64 of a list", QXPropertyList::write(QVariantList { 1 }).toBase64(), false },
        { "text", "not a preset", false },
    };
    for (const Case& c : cases) {
        const QString path = m_container.path() + "/" + c.name + ".zvp";
        writeBytes(path, c.bytes);
        const auto preset = QXPreset::presetWithPath(path);
        EXPECT_EQ(bool(preset), c.reads) << c.name;
        if (preset) {
            EXPECT_EQ(preset->uuid(), "U1") << c.name;
            // The file name wins over the stored identifier.
            EXPECT_EQ(preset->identifier(), QString(c.name) + ".zvp") << c.name;
        }
    }
}

TEST_F(Presets, EqualityIgnoresCaseAndComposition)
{
    // Sets only the two values that equality looks at, so nothing else can influence the result.
    auto preset = [](const QString& identifier, const QString& uuid) {
        QXPreset p;
        p.setIdentifier(identifier);
        p.setUuid(uuid);
        return p;
    };
    // A matching uuid is enough although the identifiers differ, and it is compared without regard
    // to case.
    EXPECT_TRUE(preset("a.zvp", "abc-1").isEqualTo(preset("b.zvp", "ABC-1")));
    // Here only the identifiers can match. One spells the accented letter as "e" plus a combining
    // mark, the other as one capital letter; they are equal only after both composition and case
    // are evened out.
    EXPECT_TRUE(preset("Cafe\u0301.zvp", "1").isEqualTo(preset("CAF\u00c9.zvp", "2")));
    EXPECT_FALSE(preset("a.zvp", "1").isEqualTo(preset("b.zvp", "2")));
    // Unlike isEqualTo, this lookup is exact about case, so the two are not interchangeable.
    EXPECT_FALSE(preset("a.zvp", "abc").isAssociatedWithUUID("ABC"));
    // The name is compared without the file extension.
    EXPECT_TRUE(preset("Warm.zvp", "1").isAssociatedWithName("wARM"));
}

TEST_F(Presets, APackageCarriesItsResourcesAndThumbnails)
{
    const QString sources = m_container.path() + "/sources";
    writePng(sources + "/texture.png");
    writeBytes(sources + "/profile.dcp", "profile");
    // A file whose name already ends in the thumbnail suffix is treated as a leftover: it must not
    // be copied, since thumbnails are made anew from the images.
    writeBytes(sources + "/old_tumb.jpeg", "stale");
    QVariantMap dictionary = presetDictionary("Textured");
    // Four entries with different fates: the image is copied and gets a thumbnail, the profile is
    // only copied, the old thumbnail is left out, and the missing file is skipped without failing
    // the save.
    dictionary.insert(QXPreset::kCachedResourcesKey,
                      QVariantMap { { "tex", sources + "/texture.png" },
                                    { "dcp", sources + "/profile.dcp" },
                                    { "old", sources + "/old_tumb.jpeg" },
                                    { "gone", sources + "/missing.png" } });
    customFolder();
    QXPreset preset(dictionary);
    QXError error;
    ASSERT_TRUE(preset.save(&error)) << error.localizedDescription().toStdString();

    const QString package = customFolder() + "/Textured.zvp";
    const QString contents = package + "/Contents";
    EXPECT_TRUE(QFileInfo(contents + "/Info.plist").isFile());
    EXPECT_TRUE(QFileInfo(contents + "/PkgInfo").isFile());
    EXPECT_EQ(QDir(contents + "/resources").entryList(QDir::Files, QDir::Name),
              (QStringList { "profile.dcp", "texture.png", "texture_tumb.jpeg" }));
    const QImage thumbnail(contents + "/resources/texture_tumb.jpeg");
    // Reading the image back from the package proves that the thumbnail is a real picture of the
    // expected size and not just a file with the right name.
    EXPECT_EQ(thumbnail.size(), QSize(200, 150));
    // Stored values are relative to Contents, so the package can be moved. The thumbnail gets a
    // key of its own, made from the image's key: "tex" becomes "tex_tumb".
    EXPECT_EQ(readMap(contents + "/preset.zvp").value(QXPreset::kCachedResourcesKey).toMap(),
              (QVariantMap { { "tex", "/resources/texture.png" },
                             { "tex_tumb", "/resources/texture_tumb.jpeg" },
                             { "dcp", "/resources/profile.dcp" } }));
    // No stray staging folders are left in the group.
    EXPECT_EQ(QDir(customFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList { "Textured.zvp" });

    // Read back, values are absolute inside the package; saving in place keeps them.
    auto reread = QXPreset::presetWithPath(package);
    ASSERT_TRUE(reread);
    const QVariantMap resources = reread->layersInfo().value(QXPreset::kCachedResourcesKey).toMap();
    // The stored "/resources/texture.png" becomes a full path on reading, so users of the preset
    // can open it directly.
    EXPECT_EQ(resources.value("tex"), contents + "/resources/texture.png");
    // The source files now lie inside the package that this save replaces. They have to be copied
    // before the old package goes, or the preset would lose its resources.
    ASSERT_TRUE(reread->save(&error)) << error.localizedDescription().toStdString();
    EXPECT_TRUE(QFileInfo(contents + "/resources/texture.png").isFile());
    EXPECT_TRUE(QFileInfo(contents + "/resources/texture_tumb.jpeg").isFile());
    // Still three entries: the existing thumbnail is not taken for an image that needs another
    // thumbnail.
    EXPECT_EQ(readMap(contents + "/preset.zvp").value(QXPreset::kCachedResourcesKey).toMap().size(), 3);
}

TEST_F(Presets, PackageValuesNeverLeaveTheirResources)
{
    const QString package = m_container.path() + "/Foreign.zvp";
    writeBytes(package + "/Contents/resources/ok.png", "x");
    // This file really exists where the "escape" entry leads. From Contents/resources, three steps
    // up pass Contents and Foreign.zvp and end in the container, so the entry cannot be dropped
    // merely for a missing target.
    writeBytes(m_container.path() + "/secret.txt", "secret");
    QVariantMap dictionary = presetDictionary("Foreign");
    // "/PkgInfo" stays within the package but outside its resources folder, which is already too
    // far.
    dictionary.insert(QXPreset::kCachedResourcesKey,
                      QVariantMap { { "ok", "/resources/ok.png" },
                                    { "escape", "/resources/../../../secret.txt" },
                                    { "contents", "/PkgInfo" } });
    writePlist(package + "/Contents/preset.zvp", dictionary);
    const auto preset = QXPreset::presetWithPath(package);
    ASSERT_TRUE(preset);
    // Bad entries are removed one at a time; the preset itself still loads with the good one.
    EXPECT_EQ(preset->layersInfo().value(QXPreset::kCachedResourcesKey).toMap(),
              (QVariantMap { { "ok", package + "/Contents/resources/ok.png" } }));
}

TEST_F(Presets, AnEmptyResourceListStillMakesAPackage)
{
    QVariantMap dictionary = presetDictionary("Empty");
    // The key is there with nothing in it. The choice between plain file and package depends on
    // the key, not on the number of resources.
    dictionary.insert(QXPreset::kCachedResourcesKey, QVariantMap());
    customFolder();
    QXPreset preset(dictionary);
    ASSERT_TRUE(preset.save());
    EXPECT_TRUE(QFileInfo(customFolder() + "/Empty.zvp/Contents/resources").isDir());
    EXPECT_TRUE(QDir(customFolder() + "/Empty.zvp/Contents/resources").isEmpty());
}

TEST_F(Presets, RenameLeavesOnlyTheNewFile)
{
    customFolder();
    QXPreset preset(presetDictionary("Old"));
    ASSERT_TRUE(preset.save());
    ASSERT_TRUE(preset.updateName("New"));
    // A rename writes the new file and removes the old one; a remaining "Old.zvp" would be a
    // second preset with the same uuid.
    EXPECT_EQ(QDir(customFolder()).entryList(QDir::Files), QStringList { "New.zvp" });
    // No name: rewritten in place.
    preset.setPriority(7);
    // An empty name means saving without renaming, so the changed priority has to reach the same
    // file.
    ASSERT_TRUE(preset.updateName({}));
    EXPECT_EQ(readMap(customFolder() + "/New.zvp").value(QXPreset::kPriorityKey).toInt(), 7);
    // Another preset's name is refused and nothing is lost.
    QXPreset other(presetDictionary("Other"));
    ASSERT_TRUE(other.save());
    QXError error;
    EXPECT_FALSE(preset.updateName("Other", &error));
    EXPECT_EQ(error.code(), QXPreset::NameTaken);
    // The object keeps its old identifier after the refusal. Had it changed, the next save would
    // write over the other preset.
    EXPECT_EQ(preset.identifier(), "New.zvp");
    EXPECT_EQ(QDir(customFolder()).entryList(QDir::Files, QDir::Name), (QStringList { "New.zvp", "Other.zvp" }));
}

TEST_F(Presets, ATypedNameBecomesAPlainFileNameAndStaysTheDisplayName)
{
    customFolder();
    QXPreset preset(presetDictionary("Old"));
    ASSERT_TRUE(preset.save());
    struct Case {
        const char* typed;
        const char* file;
    };
    // One preset goes through all three names in turn, so every round also checks that the
    // previous file is gone. A slash becomes an underscore, and so does each leading dot:
    // "..hidden" turns into "__hidden".
    for (const Case& c : { Case { "a/b", "a_b.zvp" }, Case { "..hidden", "__hidden.zvp" }, Case { "Plain", "Plain.zvp" } }) {
        ASSERT_TRUE(preset.updateName(c.typed)) << c.typed;
        EXPECT_EQ(QDir(customFolder()).entryList(QDir::Files), QStringList { c.file }) << c.typed;
        const auto reread = QXPreset::presetWithPath(customFolder() + "/" + c.file);
        ASSERT_TRUE(reread);
        // The typed text survives separately from the file name, so the user still sees "a/b"
        // although the file is "a_b.zvp".
        EXPECT_EQ(reread->name(), QString(c.typed));
    }
    // After the last round the name is "Plain" and the file "Plain.zvp". They agree, so the extra
    // key from the earlier rounds must have gone again.
    EXPECT_FALSE(preset.serialize().contains(QXPreset::kDisplayNameKey)) << "kept only where it differs";
}

TEST_F(Presets, IdentifiersThatAreNoPlainNameHaveNoPath)
{
    customFolder();
    // The names either climb out of the group folder or contain a separator. path() answers with
    // an empty string for them, and saving and removing both have to stop there.
    for (const QString& name : { QStringLiteral("../escape"), QStringLiteral("a/b"), QStringLiteral("..") }) {
        QXPreset preset(presetDictionary("x"));
        preset.setIdentifier(name);
        EXPECT_TRUE(preset.path().isEmpty()) << name.toStdString();
        QXError error;
        EXPECT_FALSE(preset.save(&error));
        EXPECT_EQ(error.code(), QXPreset::NoPlace);
        EXPECT_FALSE(preset.remove());
    }
    // From the Custom folder, "../escape" would land exactly here, next to the groups.
    EXPECT_FALSE(QFileInfo::exists(presetsRoot() + "/escape"));
}

TEST_F(Presets, RemovingWhatIsNotThereFails)
{
    QXError error;
    EXPECT_FALSE(QXPreset::removePresetAtPath(m_container.path() + "/none.zvp", &error));
    EXPECT_EQ(error.code(), QXPreset::NothingToDelete);
    // The text is compared word for word, so any change of wording shows up here.
    EXPECT_EQ(error.localizedDescription(), "The preset is being deleted does not exist");
}

TEST_F(Presets, AFailedPackageSaveLeavesTheOldPackageWhole)
{
    const QString sources = m_container.path() + "/sources";
    writePng(sources + "/texture.png", 20, 20);
    QVariantMap dictionary = presetDictionary("Kept");
    dictionary.insert(QXPreset::kCachedResourcesKey, QVariantMap { { "tex", sources + "/texture.png" } });
    customFolder();
    QXPreset preset(dictionary);
    ASSERT_TRUE(preset.save());
    const QString package = customFolder() + "/Kept.zvp";
    // Taken after the first good save and compared as a whole later, so even a single changed
    // value in the old package would be found.
    const QVariantMap before = readMap(package + "/Contents/preset.zvp");

    // Without the package templates the new package cannot be made.
    QTemporaryDir emptyBundle;
    QXBundle::appBundle().setResourcePath(emptyBundle.path());
    // Makes the second save differ from the first; without it, an overwritten plist would look the
    // same as an untouched one.
    preset.setPriority(9);
    QXError error;
    EXPECT_FALSE(preset.save(&error));
    EXPECT_TRUE(error.isError());
    // Put back before the remaining checks. The failed save is checked with EXPECT and not ASSERT,
    // so this line is reached even when those checks fail.
    QXBundle::appBundle().setResourcePath(testsupport::sourceDir() + "/Resources");
    EXPECT_EQ(readMap(package + "/Contents/preset.zvp"), before);
    EXPECT_TRUE(QFileInfo(package + "/Contents/resources/texture.png").isFile());
    // The hidden filter also reveals a half-built package left beside the old one.
    EXPECT_EQ(QDir(customFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList { "Kept.zvp" });
}
