#pragma once

#include <string>

namespace ravx {

// File-URL questions of the reader.
class ImageReaderObjCHelper {
public:
    // Whether the engine can open the file at `url` ("file://" URL, percent
    // escapes allowed, or a plain path): it exists and its header reads.
    static bool canOpenImageAtURL(const std::string& url);
    // The path of a file URL; empty for another scheme or a remote host.
    static std::string pathFromFileURL(const std::string& url);
};

} // namespace ravx
