#pragma once

#include "Platform/QXError.h"

#include <QString>

// Zip packing over minizip. Archives from outside are hostile until proven
// otherwise: entry names never leave the destination, links are never made,
// set-id bits are dropped, and the entry count and unpacked size are capped.
class QXZipArchive {
public:
    struct Limits {
        quint64 maxEntries;
        quint64 maxTotalBytes;
    };
    static constexpr Limits kDefaultLimits { 100000, 8ull << 30 };

    static constexpr const char* kErrorDomain = "QXZipArchive";
    enum ErrorCode { CannotOpen = 1, CannotWrite, UnsafeEntry, TooLarge, Corrupt };

    // Writes every regular file below `folder` as an entry under its relative path (deflate,
    // default level, no password). Links and special files are left out.
    static bool createFromFolder(const QString& folder, const QString& zipPath, QXError* error = nullptr);

    // Unpacks into `destination`, which must exist; files already there are replaced.
    // Everything is unpacked beside it first and moved in only when the whole archive was good.
    static bool extract(const QString& zipPath, const QString& destination, QXError* error = nullptr,
                        const Limits& limits = kDefaultLimits);

    // True for a relative name that stays where it is put: no root, drive, backslash or "..".
    static bool isSafeEntryName(const QString& name);
};
