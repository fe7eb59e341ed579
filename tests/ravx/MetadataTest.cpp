/*
 * Checks that shot data, camera profiles and exposure order survive the trip through real files.
 * The tests mostly write small images or profiles into a temporary folder, read them back through
 * the library, and compare the result with the values put in. Two further tests follow chains of
 * TIFF directories, one built in memory and one stored in the source tree. Damaged, missing or
 * empty input is tested beside the good cases, because callers depend on how failure is reported:
 * an empty result, a record of defaults, or NaN.
 */
#include <gtest/gtest.h>

#include "fixtures/Fixtures.h"
#include "ravx/io/ImageReader.h"
#include "ravx/metadata/CamerasProfiles.h"
#include "ravx/metadata/DcpProfile.h"
#include "ravx/hdr/ExposureSorting.h"
#include "ravx/metadata/MetadataReader.h"
#include "ravx/format/TiffDirectory.h"

#include <cmath>
#include <filesystem>

using namespace ravx;

namespace {

// A number that was not found is -1, not 0, so callers can tell an unset value from a measured
// one. The text in `what` names the file or record in the failure message.
void expectDefaults(const QuorbeckExifData& r, const std::string& what)
{
    for (float v : { r.isoSpeed, r.shutterSpeed, r.fNumber, r.focalLength, r.ev, r.minFocalLength, r.maxFocalLength,
                     r.minShutter, r.maxShutter })
        EXPECT_EQ(v, -1.0f) << what;
    EXPECT_FALSE(r.isAppleCamera || r.isRaw || r.isHDR) << what;
    EXPECT_TRUE(r.extension.empty() && r.cameraName.empty() && r.cameraModel.empty()) << what;
    EXPECT_FALSE(r.hasLensProfile()) << what;
}

fixtures::Exif shootingData()
{
    fixtures::Exif exif;
    exif.iso = 400;
    exif.fNumber = 2.8;
    exif.exposureTime = 1.0 / 125;
    exif.focalLength = 35;
    exif.make = "Zevtest";
    exif.model = "Z100";
    exif.dateTimeOriginal = "2018:05:14 10:20:30";
    return exif;
}

} // namespace

TEST(Metadata, ExifFieldsOfEachKindOfFile)
{
    fixtures::TempFolder folder;
    const std::string jpg = folder.file("shot.jpg"), tif = folder.file("shot.tif"), dng = folder.file("shot.dng");
    ASSERT_TRUE(fixtures::writeJpeg(jpg, 32, 24, fixtures::gradient(32, 24), shootingData()));
    ASSERT_TRUE(fixtures::writeTiff(tif, 32, 24, fixtures::gradient(32, 24), 16));
    // The JPEG writer takes the Exif data directly. The TIFF and DNG are written first and tagged
    // afterwards, so the image must exist before this call.
    ASSERT_TRUE(fixtures::writeExif(tif, shootingData()));
    fixtures::DngOptions options;
    ASSERT_TRUE(fixtures::writeDng(dng, 32, 24, fixtures::gradient(32, 24), options));
    ASSERT_TRUE(fixtures::writeExif(dng, shootingData()));
    // Only the first element names std::tuple. The type is deduced from it, and the other braced
    // lists are converted to that type.
    for (const auto& [path, ext, raw] : { std::tuple { jpg, "jpg", false }, { tif, "tif", false }, { dng, "dng", true } }) {
        const auto r = ImageReader::instance()->readMetadata(path);
        ASSERT_TRUE(r) << path;
        EXPECT_FLOAT_EQ(r->isoSpeed, 400) << path;
        EXPECT_NEAR(r->fNumber, 2.8, 1e-4) << path;
        EXPECT_NEAR(r->shutterSpeed, 1.0 / 125, 1e-6) << path;
        EXPECT_NEAR(r->focalLength, 35, 1e-4) << path;
        EXPECT_NEAR(r->minFocalLength, 35, 1e-4) << path;
        // Worked through: 2.8² · 125 = 980, and log2(980) is about 9.94. ISO 400 is two stops
        // above ISO 100, so 2 is taken off and about 7.94 remains.
        EXPECT_NEAR(r->ev, std::log2(2.8 * 2.8 * 125) - 2, 1e-3) << path; // at ISO 100
        EXPECT_EQ(r->cameraName, "Zevtest") << path;
        EXPECT_EQ(r->cameraModel, "Z100") << path;
        EXPECT_EQ(r->dateTimeOriginal, "2018:05:14 10:20:30") << path;
        EXPECT_EQ(r->extension, ext) << path;
        EXPECT_EQ(r->isRaw, raw) << path;
        EXPECT_FALSE(r->isAppleCamera) << path;
    }
    fixtures::Exif apple;
    apple.make = "Apple";
    apple.model = "iPhone X";
    // This replaces the metadata of a file the loop has already read, so a result remembered by
    // path would fail the next check.
    ASSERT_TRUE(fixtures::writeExif(jpg, apple));
    EXPECT_TRUE(ImageReader::instance()->readMetadata(jpg)->isAppleCamera);
}

TEST(Metadata, FilesWithoutMetadataGiveTheDefaults)
{
    fixtures::TempFolder folder;
    // The junk file carries a raw extension but holds no readable image. It must still give isRaw
    // false and an empty extension, so the file name alone decides nothing.
    const std::string png = folder.file("plain.png"), jpg = folder.file("plain.jpg"), junk = folder.file("junk.nef");
    ASSERT_TRUE(fixtures::writePng(png, 8, 8, fixtures::solid(0.5f, 0.5f, 0.5f)));
    ASSERT_TRUE(fixtures::writeJpeg(jpg, 8, 8, fixtures::solid(0.5f, 0.5f, 0.5f)));
    ASSERT_TRUE(fixtures::writeBytes(junk, fixtures::garbage(3000, 3)));
    for (const auto& path : { png, jpg, junk }) {
        const auto r = ImageReader::instance()->readMetadata(path);
        ASSERT_TRUE(r) << path;
        expectDefaults(*r, path);
    }
    expectDefaults(QuorbeckExifData {}, "fresh record");
    // The two entry points report a missing file differently: the reader returns an empty result,
    // while readQuorbeckExif returns a record full of defaults.
    EXPECT_FALSE(ImageReader::instance()->readMetadata(folder.file("missing.jpg")));
    expectDefaults(readQuorbeckExif(folder.file("missing.jpg")), "missing");
}

TEST(Metadata, BinaryExifIsATiffStructuredBlock)
{
    fixtures::TempFolder folder;
    const std::string jpg = folder.file("e.jpg"), png = folder.file("e.png");
    ASSERT_TRUE(fixtures::writeJpeg(jpg, 8, 8, fixtures::solid(0.5f, 0.5f, 0.5f), shootingData()));
    ASSERT_TRUE(fixtures::writePng(png, 8, 8, fixtures::solid(0.5f, 0.5f, 0.5f)));
    const auto block = getBinaryExif(jpg);
    // The block starts with its own TIFF header, so the general directory reader can open it
    // without knowing about JPEG.
    const auto ifd0 = TiffDirectory::first(block, TiffDirectory::MagicTiff);
    ASSERT_TRUE(ifd0);
    EXPECT_EQ(ifd0->text(271), "Zevtest"); // Make
    // A file without Exif and a file that does not exist both give an empty block, so the caller
    // cannot tell them apart from this result.
    EXPECT_TRUE(getBinaryExif(png).empty());
    EXPECT_TRUE(getBinaryExif(folder.file("missing.jpg")).empty());
}

TEST(CamerasProfiles, CanonicalNamesAreStableAndComparable)
{
    struct Case { std::string in, out; };
    // Inputs are mostly maker and model joined without a space, as two Exif fields would be.
    // Company words and a repeated maker go, then case, spaces and punctuation: "CanonCanon EOS 5D
    // Mark III" and "Canon EOS 5D Mark III" must meet in one form.
    const Case cases[] = {
        { "NIKON CORPORATIONNIKON D800", "nikond800" },
        { "CanonCanon EOS 5D Mark III", "canoneos5dmarkiii" },
        { "Canon EOS 5D Mark III", "canoneos5dmarkiii" },
        { "SONYILCE-7M3", "sonyilce7m3" },
        { "OLYMPUS IMAGING CORP.E-M5", "olympusem5" },
        { "RICOH IMAGING COMPANY, LTD.PENTAX K-1", "pentaxk1" },
        { "Leica Camera AGLEICA M10", "leicam10" },
        { "FUJIFILMX-T3", "fujifilmxt3" },
        { "Adobe Standard", "adobestandard" },
        { "", "" },
    };
    for (const auto& c : cases) {
        std::string name = c.in;
        CamerasProfiles::canonizeName(name);
        EXPECT_EQ(name, c.out) << c.in;
        // Canonizing twice must change nothing, because names that are already canonical may be
        // passed in again.
        std::string again = name;
        CamerasProfiles::canonizeName(again);
        EXPECT_EQ(again, name) << "twice: " << c.in;
    }
    // Profile file names contain the camera's form followed by the profile's.
    const std::string file = CamerasProfiles::canonicalName("Nikon D800 Adobe Standard.dcp");
    // Here "nikond800" followed by "adobestandard" must appear in the canonical file name. A
    // substring search is used, so whatever the ".dcp" ending turns into does not matter.
    EXPECT_NE(file.find(CamerasProfiles::canonicalName("NIKON CORPORATIONNIKON D800")
                        + CamerasProfiles::canonicalName("Adobe Standard")),
              std::string::npos);
}

TEST(CamerasProfiles, AlsoKnownAsNamesStartWithTheNameItself)
{
    using V = std::vector<std::string>;
    // The name asked for comes first and its aliases follow, so the same group of three appears in
    // a different order in the next check. An unknown name gives only itself, and an empty one
    // gives nothing.
    EXPECT_EQ(CamerasProfiles::getAlsoKnownAsNames("canoneos550d"), (V { "canoneos550d", "canoneosrebelt2i", "canoneoskissx4" }));
    EXPECT_EQ(CamerasProfiles::getAlsoKnownAsNames("canoneosrebelt2i"),
              (V { "canoneosrebelt2i", "canoneos550d", "canoneoskissx4" }));
    EXPECT_EQ(CamerasProfiles::getAlsoKnownAsNames("zevtestz100"), (V { "zevtestz100" }));
    EXPECT_TRUE(CamerasProfiles::getAlsoKnownAsNames("").empty());
    // The names handed out are canonical themselves.
    for (const auto& n : CamerasProfiles::getAlsoKnownAsNames("panasonicdmclx100"))
        EXPECT_EQ(CamerasProfiles::canonicalName(n), n);
    // The lookup expects a canonical name, so a name as printed on the camera goes through
    // canonicalName first.
    EXPECT_EQ(CamerasProfiles::getAlsoKnownAsNames(CamerasProfiles::canonicalName("Canon EOS Rebel T2i")).size(), 3u);
}

namespace {

DcpProfile sampleProfile()
{
    DcpProfile p;
    p.profileName = "Zevtest Standard";
    p.uniqueCameraModel = "Zevtest Z100";
    p.copyright = "none";
    p.calibrationIlluminant1 = 17;
    p.calibrationIlluminant2 = 21;
    p.colorMatrix1 = { 0.9, -0.3, -0.1, -0.4, 1.2, 0.2, -0.05, 0.15, 0.6 };
    p.colorMatrix2 = { 0.8, -0.2, -0.1, -0.5, 1.3, 0.2, -0.1, 0.2, 0.7 };
    p.forwardMatrix1 = { 0.6, 0.3, 0.05, 0.25, 0.7, 0.05, 0.0, 0.1, 0.8 };
    // A table needs three floats for each cell: 3 · 2 · 1 cells make 18 floats, which the loop
    // adds in six groups of three. The look table below has 2 · 2 · 2 cells and so 24 floats.
    p.hueSatMap1.dims = { 3, 2, 1 };
    for (int i = 0; i < 6; ++i)
        p.hueSatMap1.data.insert(p.hueSatMap1.data.end(), { float(i), 1.0f + i * 0.01f, 0.99f });
    p.hueSatMap2 = p.hueSatMap1;
    p.hueSatMapEncoding = 1;
    p.lookTable.dims = { 2, 2, 2 };
    p.lookTable.data.assign(24, 1.0f);
    p.toneCurve = { 0, 0, 0.25f, 0.2f, 0.75f, 0.8f, 1, 1 };
    p.embedPolicy = 1;
    p.baselineExposureOffset = -0.25;
    p.defaultBlackRender = 1;
    return p;
}

void expectSameMatrix(const std::vector<double>& a, const std::vector<double>& b, const char* what)
{
    // The size check must come first, since the loop indexes both vectors by the length of `a`. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-5) << what << " " << i;
}

} // namespace

TEST(DcpProfile, FileRoundTripKeepsEveryField)
{
    const DcpProfile p = sampleProfile();
    const auto parsed = parseDcp(encodeDcp(p));
    ASSERT_TRUE(parsed);
    expectSameMatrix(parsed->colorMatrix1, p.colorMatrix1, "cm1");
    expectSameMatrix(parsed->colorMatrix2, p.colorMatrix2, "cm2");
    expectSameMatrix(parsed->forwardMatrix1, p.forwardMatrix1, "fm1");
    // Fields that may lose precision when stored are compared with a tolerance and then made equal
    // in both copies. The final == therefore checks all the remaining fields exactly, including
    // any added to the comparison later.
    DcpProfile expected = p, actual = *parsed;
    expected.colorMatrix1 = expected.colorMatrix2 = expected.forwardMatrix1 = {};
    actual.colorMatrix1 = actual.colorMatrix2 = actual.forwardMatrix1 = {};
    // The offset is optional, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(actual.baselineExposureOffset);
    EXPECT_NEAR(*actual.baselineExposureOffset, -0.25, 1e-6);
    actual.baselineExposureOffset = expected.baselineExposureOffset;
    EXPECT_EQ(actual, expected);

    fixtures::TempFolder folder;
    const std::string path = folder.file("z.dcp");
    ASSERT_TRUE(writeDcpFile(p, path));
    EXPECT_TRUE(readDcpFile(path));
    // Missing parent folders are not created; the write fails instead. The empty profile after it
    // is refused as well, and must not leave a file behind.
    EXPECT_FALSE(writeDcpFile(p, folder.file("no/such/folder/z.dcp")));
    EXPECT_FALSE(writeDcpFile(DcpProfile {}, folder.file("invalid.dcp")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("invalid.dcp")));
}

TEST(DcpProfile, DamagedFilesAreRefusedOrTrimmed)
{
    const std::vector<uint8_t> good = encodeDcp(sampleProfile());
    EXPECT_FALSE(parseDcp({}));
    EXPECT_FALSE(parseDcp(fixtures::garbage(500, 9)));
    // A plain TIFF header is not a camera profile.
    std::vector<uint8_t> tiff = good;
    // Bytes 2 and 3 hold the magic number, here 42 with the low byte first. Everything after them
    // stays as in the good profile, so the header alone causes the refusal.
    tiff[2] = 42;
    tiff[3] = 0;
    EXPECT_FALSE(parseDcp(tiff));
    // No outcome is asserted, only that parsing each shortened copy returns. Directory entries are
    // 12 bytes long and 7 shares no factor with 12, so the cuts fall at varying places within an
    // entry.
    for (size_t keep = 0; keep < good.size(); keep += 7)
        (void)parseDcp(std::span<const uint8_t>(good.data(), keep));
    // A table whose size disagrees with its dimensions is left out, the rest kept.
    DcpProfile p = sampleProfile();
    // This leaves 17 floats where the dimensions call for 18. The second map is cleared so that
    // only one table is in question.
    p.hueSatMap1.data.pop_back();
    p.hueSatMap2 = {};
    const auto parsed = parseDcp(encodeDcp(p));
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->hueSatMap1.isEmpty());
    EXPECT_FALSE(parsed->lookTable.isEmpty());
}

TEST(DcpProfile, ExtractedFromADngFixture)
{
    fixtures::TempFolder folder;
    fixtures::DngOptions options;
    // Setting the optional profile makes the fixture writer embed one, and its defaults supply the
    // values expected below.
    options.profile = fixtures::DngProfile {};
    const std::string dng = folder.file("p.dng"), dcp = folder.file("out.dcp");
    ASSERT_TRUE(fixtures::writeDng(dng, 32, 32, fixtures::solid(0.3f, 0.3f, 0.3f), options));
    ASSERT_TRUE(extractDngCameraProfile(dng, dcp));
    const auto p = readDcpFile(dcp);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->profileName, "Fixture Profile");
    EXPECT_EQ(p->uniqueCameraModel, "Zevtest Mosaic One");
    EXPECT_EQ(p->calibrationIlluminant1, 21);
    expectSameMatrix(p->colorMatrix1, std::vector<double>(options.colorMatrix1.begin(), options.colorMatrix1.end()),
                     "colour matrix");
    EXPECT_EQ(p->forwardMatrix1.size(), 9u);
    EXPECT_EQ(p->hueSatMap1.dims, (std::array<uint32_t, 3> { 2, 2, 1 }));
    EXPECT_EQ(p->hueSatMap1.data.size(), 12u);
    EXPECT_EQ(p->toneCurve, options.profile->toneCurve);

    const std::string jpg = folder.file("not.jpg");
    ASSERT_TRUE(fixtures::writeJpeg(jpg, 8, 8, fixtures::solid(0.5f, 0.5f, 0.5f)));
    // Both failing calls name the same output path, so the single existence check at the end
    // covers them both.
    EXPECT_FALSE(extractDngCameraProfile(jpg, folder.file("none.dcp")));
    EXPECT_FALSE(extractDngCameraProfile(folder.file("missing.dng"), folder.file("none.dcp")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("none.dcp")));
}

TEST(ExposureSorting, BracketsSortByExifExposure)
{
    fixtures::TempFolder folder;
    std::vector<std::string> paths;
    // ISO and aperture stay fixed, so only the shutter time separates the shots. They are written
    // out of order: b0 is the brightest, b1 the darkest and b2 the middle one.
    for (const double t : { 1.0 / 15, 1.0 / 250, 1.0 / 60 }) {
        fixtures::Exif exif;
        exif.iso = 100;
        exif.fNumber = 8;
        exif.exposureTime = t;
        paths.push_back(folder.file("b" + std::to_string(paths.size()) + ".jpg"));
        ASSERT_TRUE(fixtures::writeJpeg(paths.back(), 8, 8, fixtures::solid(0.5f, 0.5f, 0.5f), exif));
    }
    const auto sorted = getSortedPathsAndEVsFromPaths(paths);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].first, paths[1]);
    EXPECT_EQ(sorted[1].first, paths[2]);
    EXPECT_EQ(sorted[2].first, paths[0]);
    // EVs are relative to the middle shot and grow with exposure. 1/250 s against 1/60 s gives
    // log2(60/250), about -2.06, and 1/15 s gives log2(60/15) = 2.
    EXPECT_NEAR(sorted[0].second, std::log2(60.0 / 250.0), 1e-3);
    EXPECT_NEAR(sorted[1].second, 0, 1e-6);
    EXPECT_NEAR(sorted[2].second, 2, 1e-3);
}

TEST(ExposureSorting, WithoutExifBrightnessDecidesAndUnreadableFilesGoLast)
{
    fixtures::TempFolder folder;
    const std::string bright = folder.file("bright.png"), dark = folder.file("dark.png"), mid = folder.file("mid.png");
    ASSERT_TRUE(fixtures::writePng(bright, 16, 16, fixtures::solid(0.9f, 0.9f, 0.9f)));
    ASSERT_TRUE(fixtures::writePng(dark, 16, 16, fixtures::solid(0.2f, 0.2f, 0.2f)));
    ASSERT_TRUE(fixtures::writePng(mid, 16, 16, fixtures::solid(0.5f, 0.5f, 0.5f)));
    // The missing file is passed second, so its place at the end must come from the sorting and
    // not from the input order. It is kept in the result, which still has four entries.
    const auto sorted = getSortedPathsAndEVsFromPaths({ bright, folder.file("missing.png"), dark, mid });
    ASSERT_EQ(sorted.size(), 4u);
    EXPECT_EQ(sorted[0].first, dark);
    EXPECT_EQ(sorted[1].first, mid);
    EXPECT_EQ(sorted[2].first, bright);
    EXPECT_LT(sorted[0].second, 0);
    EXPECT_EQ(sorted[1].second, 0);
    EXPECT_GT(sorted[2].second, 0);
    // NaN marks a file with no known exposure. It has to be tested with isnan, since NaN does not
    // equal even itself.
    EXPECT_TRUE(std::isnan(sorted[3].second));
    EXPECT_TRUE(getSortedPathsAndEVsFromPaths({}).empty());
}

TEST(TiffDirectory, AChainThatLoopsThroughTwoDirectoriesEnds)
{
    // Header, then directories at 8 and 26, each with one entry and pointing at the other.
    std::vector<uint8_t> block { 'I', 'I', 42, 0, 8, 0, 0, 0 };
    // Each directory takes 18 bytes: a 2-byte entry count, one 12-byte entry and a 4-byte offset
    // to the next. The first starts right after the 8-byte header, so the second starts at 8 + 18
    // = 26. The offset is written low byte first to match the "II" header.
    const auto directory = [&](uint32_t next) {
        const uint8_t entry[] = { 1, 0, 0x00, 0x01, 3, 0, 1, 0, 0, 0, 7, 0, 0, 0 };
        block.insert(block.end(), entry, entry + sizeof entry);
        for (int i = 0; i < 4; ++i)
            block.push_back(uint8_t(next >> (8 * i)));
    };
    directory(26);
    directory(8);
    const auto first = TiffDirectory::first(block);
    ASSERT_TRUE(first);
    // Counting starts at 1 for the directory already open. The limit of 10 turns an endless chain
    // into a failed check instead of a hanging test.
    int walked = 1;
    for (auto d = first->next(); d && walked < 10; d = d->next())
        ++walked;
    EXPECT_EQ(walked, 2);
}

TEST(MetadataReader, OneFileSpansItsOwnShutterSpeed)
{
    fixtures::TempFolder folder;
    const std::string path = folder.file("shot.jpg");
    ASSERT_TRUE(fixtures::writeJpeg(path, 8, 8, fixtures::solid(0.5f, 0.5f, 0.5f)));
    fixtures::Exif exif;
    exif.exposureTime = 1.0 / 250;
    exif.fNumber = 8;
    exif.iso = 100;
    ASSERT_TRUE(fixtures::writeExif(path, exif));
    const auto record = ImageReader::instance()->readMetadata(path);
    ASSERT_TRUE(record);
    // With a single exposure, both ends of the shutter range equal the file's own time instead of
    // staying at the unset -1.
    EXPECT_NEAR(record->minShutter, 1.0 / 250, 1e-6);
    EXPECT_NEAR(record->maxShutter, 1.0 / 250, 1e-6);
}

TEST(DcpProfile, TheStoredFuzzSeedsForLoopsAndHugeTablesDoWhatTheySay)
{
    const std::string corpus = std::string(ZEVRANE_SOURCE_DIR) + "/fuzz/corpus/fuzz_dcp/";
    const auto loop = fixtures::readBytes(corpus + "loop-two-directories.dcp");
    // An unreadable seed would come back empty, so this stops the test before the later checks can
    // blame the parser.
    ASSERT_FALSE(loop.empty());
    const auto first = TiffDirectory::first(loop);
    ASSERT_TRUE(first);
    int walked = 1;
    for (auto d = first->next(); d && walked < 10; d = d->next())
        ++walked;
    EXPECT_EQ(walked, 2);
    EXPECT_TRUE(parseDcp(loop)) << "its first directory is a usable profile";

    const auto huge = fixtures::readBytes(corpus + "huge-hue-sat-table.dcp");
    ASSERT_FALSE(huge.empty());
    std::string error;
    // Unlike a table that merely disagrees with its dimensions, which is dropped, this one makes
    // the whole profile fail. The message must mention the table, so a refusal for some other
    // reason does not pass.
    EXPECT_FALSE(parseDcp(huge, &error));
    EXPECT_NE(error.find("table"), std::string::npos) << error;
}
