#pragma once

#include <QString>

#include <optional>

// Where a texture path from a dictionary made outside this document (a project package, a
// preset pack, an imported preset) may lead: only into that package's or preset's own
// resources folder. A Windows-form path is its last component looked up there; a relative
// path is taken below the folder; an absolute path counts only when it already lies inside
// it. Anything else, or a file that is not there, is missing: the path is never followed.
class QXOutsideTexturePath {
public:
    QXOutsideTexturePath() = delete;
    static std::optional<QString> resolvedPath(const QString& path, const QString& resourcesFolder);
};
