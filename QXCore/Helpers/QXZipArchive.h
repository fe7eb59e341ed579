#pragma once

#include "Platform/QXError.h"

#include <QString>

#include <functional>

// Caps on what one archive may unpack to. Real projects and packs keep their textures
// and masks compressed already (about 1:1 in the zip) and their property lists deflate
// at most about 12:1; an entry far beyond that is a bomb, not a photograph.
struct QXZipLimits {
    quint64 maxEntries;
    quint64 maxTotalBytes;
    quint64 maxExpansionRatio = 200; // unpacked bytes per packed byte, per entry and in all
    quint64 ratioFreeBytes = 4 << 20; // what any archive may unpack to before the ratio counts
    // Folders 0700 and files 0600 (0700 when stored executable by their owner), for an unpack
    // no other local user may read.
    bool privateModes = false;
};

// Zip packing over minizip. Archives from outside are hostile until proven
// otherwise: entry names never leave the destination, links are never made,
// set-id bits are dropped, and the entry count and unpacked size are capped.
class QXZipArchive {
public:
    using Limits = QXZipLimits;
    static constexpr Limits kProjectLimits { 100000, 8ull << 30 };
    static constexpr Limits kPrivateProjectLimits { 100000, 8ull << 30, 200, 4 << 20, true };
    static constexpr Limits kDefaultLimits = kProjectLimits;
    static constexpr Limits kPresetLimits { 1000, 256ull << 20 };
    static constexpr Limits kPackLimits { 10000, 1ull << 30 };

    static constexpr const char* kErrorDomain = "QXZipArchive";
    enum ErrorCode { CannotOpen = 1, CannotWrite, UnsafeEntry, TooLarge, Corrupt };

    // Writes every regular file below `folder` as an entry under its relative path (deflate,
    // default level, no password). Links and special files are left out.
    static bool createFromFolder(const QString& folder, const QString& zipPath, QXError* error = nullptr);

    // Unpacks into `destination`, which must exist; files already there are replaced.
    // Everything is unpacked beside it first and moved in only when the whole archive was good;
    // past the budget (see freeBytesAt) nothing is left behind.
    static bool extract(const QString& zipPath, const QString& destination, QXError* error = nullptr,
                        const Limits& limits = kDefaultLimits);

    // Renames a file or folder on one file system. Every move the zip code makes into or
    // out of a user's folder goes through here, so tests can make one of them fail.
    static bool movePath(const QString& from, const QString& to);
    static void setMoveHookForTesting(std::function<bool(const QString& from, const QString& to)> hook);

    // The whole unpack is one budget: the cap of its limits, and what the destination's file
    // system has free less a reserve, counted on the bytes actually written.
    static constexpr quint64 kKeepFreeBytes = 64ull << 20;
    static quint64 freeBytesAt(const QString& folder);
    static void setFreeBytesHookForTesting(std::function<quint64(const QString& folder)> hook);

    // True for a relative name that stays where it is put: no root, drive, backslash or "..".
    static bool isSafeEntryName(const QString& name);
};
