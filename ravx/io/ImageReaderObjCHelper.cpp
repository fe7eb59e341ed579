/*
 * Turns file URLs into local paths and tells whether an image can be opened from one. The check
 * resolves the URL, loads the bytes, then asks the format detected from them and the extension for
 * its header, so damage in the pixel data goes unseen.
 */
#include "ravx/io/ImageReaderObjCHelper.h"

#include "ravx/io/ImageFormat.h"

namespace ravx {

namespace {
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

std::string ImageReaderObjCHelper::pathFromFileURL(const std::string& url)
{
    const std::string scheme = "file://";
    // A string without "://" passes as a plain path, with its percent signs and question marks
    // untouched.
    if (url.rfind(scheme, 0) != 0)
        return url.find("://") == std::string::npos ? url : std::string();
    std::string rest = url.substr(scheme.size());
    // "file://localhost/path" and "file:///path" name local files; other hosts do not.
    if (rest.rfind("localhost/", 0) == 0)
        rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/')
        return {};
    // Cut before decoding, so an escaped %3F or %23 stays part of the name.
    if (const auto q = rest.find_first_of("?#"); q != std::string::npos)
        rest.resize(q);
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        // A % without two hex digits after it is kept literally; "%41" gives 4 * 16 + 1 = 65, 'A'.
        if (rest[i] == '%' && i + 2 < rest.size()) {
            const int hi = hexValue(rest[i + 1]), lo = hexValue(rest[i + 2]);
            if (hi >= 0 && lo >= 0) {
                const char c = char(hi * 16 + lo);
                if (c == '\0')
                    return {};
                path += c;
                i += 2;
                continue;
            }
        }
        path += rest[i];
    }
    return path;
}

bool ImageReaderObjCHelper::canOpenImageAtURL(const std::string& url)
{
    // Anything thrown while reading or parsing counts as "cannot open".
    try {
        const std::string path = pathFromFileURL(url);
        if (path.empty())
            return false;
        const auto bytes = readFileBytes(path);
        if (!bytes)
            return false;
        ImageFileInfo info;
        return readImageInfo(detectFormat(*bytes, lowercaseExtension(path)), *bytes, info);
    } catch (...) {
        return false;
    }
}

} // namespace ravx
