// A whole file read into memory: small files in one go, large ones in pieces on the pool.
// Either way the bytes are the file's own, and a file that ends early fails the read.
#include <gtest/gtest.h>

#include "fixtures/Fixtures.h"
#include "ravx/core/FileBytes.h"
#include "ravx/io/ImageReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace ravx;

// Sizes on either side of the pooled road's piece size (4 MB), with a last piece cut short.
TEST(FileBytes, EverySizeReadsTheFilesOwnBytes)
{
    fixtures::TempFolder folder;
    for (const size_t size : { size_t(0), size_t(1), size_t(4093), size_t(4) << 20, (size_t(9) << 20) + 123 }) {
        SCOPED_TRACE(size);
        const std::string path = folder.file("f" + std::to_string(size));
        const std::vector<uint8_t> want = fixtures::garbage(size, uint32_t(size) + 1);
        ASSERT_TRUE(fixtures::writeBytes(path, want));
        const auto got = readFileBytes(path);
        ASSERT_TRUE(got);
        ASSERT_EQ(got->size(), size);
        EXPECT_TRUE(std::equal(got->begin(), got->end(), want.begin()));
    }
}

TEST(FileBytes, NoFileNoFolderNoBytes)
{
    fixtures::TempFolder folder;
    EXPECT_FALSE(readFileBytes(folder.file("missing")));
    EXPECT_FALSE(readFileBytes(folder.path()));
    ::mkfifo(folder.file("pipe").c_str(), 0600); // never opened for writing: the read must not wait on it
    EXPECT_FALSE(readFileBytes(folder.file("pipe")));
}

// A large picture cut short, and one that is no picture at all, are refused without a crash.
TEST(FileBytes, APictureCutShortOrBrokenIsRefused)
{
    fixtures::TempFolder folder;
    const std::string whole = folder.file("whole.tif"), cut = folder.file("cut.tif"), broken = folder.file("broken.tif");
    ASSERT_TRUE(fixtures::writeTiff(whole, 1600, 1200, fixtures::gradient(1600, 1200)));
    ASSERT_GT(fixtures::readBytes(whole).size(), size_t(4) << 20); // the pooled road
    ASSERT_TRUE(ImageReader::instance()->readImage(whole, {}, ImageReader::ReadFlagsBase, {}));
    const std::vector<uint8_t> bytes = fixtures::readBytes(whole);
    ASSERT_TRUE(fixtures::writeBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() * 2 / 3)));
    EXPECT_FALSE(ImageReader::instance()->readImage(cut, {}, ImageReader::ReadFlagsBase, {}));
    std::vector<uint8_t> damaged = fixtures::garbage(bytes.size(), 7);
    std::copy_n(bytes.begin(), 8, damaged.begin()); // a TIFF header over noise
    ASSERT_TRUE(fixtures::writeBytes(broken, damaged));
    EXPECT_FALSE(ImageReader::instance()->readImage(broken, {}, ImageReader::ReadFlagsBase, {}));
}
