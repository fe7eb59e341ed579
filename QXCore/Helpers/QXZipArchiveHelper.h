#pragma once

#include "QXCore/Helpers/QXZipArchive.h"

#include <QString>

#include <optional>

// Packs a document package folder into one zip file in place, and unpacks
// projects and preset packs.
class QXZipArchiveHelper {
public:
    // Replaces the package folder at `packagePath` by a zip of its contents. The package is
    // kept until the zip is whole and in place: on any failure the path still holds one of the two.
    static bool zipDocumentAtURL(const QString& packagePath);

    // Unpacks into a new temporary folder and answers it; nothing when the archive is bad.
    static std::optional<QString> unzipDocumentAtURL(const QString& zipPath);

    // Unpacks into `destination` (created when missing); files there of the same name are replaced.
    // On failure nothing was moved in, and a destination made here is gone again.
    static bool unzipFileAtPath(const QString& zipPath, const QString& destination,
                                const QXZipArchive::Limits& limits = QXZipArchive::kPackLimits);
};
