#pragma once

#include "Platform/QXError.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <optional>

// An in-memory folder tree of a package: folders hold named children, files hold
// their bytes or the path of a file on disk that is copied only when written, so
// a package's history is never read into memory.
class QXFileWrapper {
public:
    static inline const QString ErrorDomain = QStringLiteral("QXFileWrapperErrorDomain");
    enum ErrorCode : qint64 { ReadFailed = 1, WriteFailed = 2, UnsafeEntry = 3, TooLarge = 4 };

    static std::shared_ptr<QXFileWrapper> directory();
    static std::shared_ptr<QXFileWrapper> regularFile(QByteArray contents);
    // A file whose bytes stay on disk until the tree is written.
    static std::shared_ptr<QXFileWrapper> fileAtPath(const QString& path);
    // Reads a folder or file; a link at `path` itself is read as what it names. Links and other
    // special entries inside are left out, and children are only plain names, so a tree never
    // leads outside the folder it was read from.
    static std::shared_ptr<QXFileWrapper> readFromPath(const QString& path, QXError* error = nullptr);

    bool isDirectory() const { return m_isDirectory; }
    bool isRegularFile() const { return !m_isDirectory; }

    // File contents (read from disk for a file made by fileAtPath); nothing when unreadable.
    std::optional<QByteArray> regularFileContents() const;
    // The size of a file's bytes without reading them.
    qint64 fileSize() const;
    // The file on disk behind a file made by fileAtPath, else empty.
    const QString& sourcePath() const { return m_sourcePath; }

    const std::map<QString, std::shared_ptr<QXFileWrapper>>& fileWrappers() const { return m_children; }
    std::shared_ptr<QXFileWrapper> child(const QString& name) const;
    // False (and nothing added) for a name that is not one plain file name.
    bool addFileWrapper(const QString& name, std::shared_ptr<QXFileWrapper> wrapper);
    void removeFileWrapper(const QString& name);

    // Writes the tree to `path`: built in a hidden sibling folder and renamed into place; an
    // existing item at `path` is moved aside first and put back when the rename fails, so the
    // path holds either the old item or the whole new one.
    // A running write holds a lock beside its hidden folder while it works.
    bool writeToPath(const QString& path, QXError* error = nullptr) const;
    // What writes of `path` left behind when they were killed: hidden ".<name>.<UUID>.saving"
    // folders (and their locks) of no running write are removed; the item a write had moved
    // aside (".<name>.<UUID>.old") is put back when `path` is missing, else removed. Nothing
    // else in the folder is touched. Answers how many leftovers were dealt with.
    static int cleanUpAfterKilledWrites(const QString& path);

private:
    bool writeContents(const QString& path, QXError* error) const;

    bool m_isDirectory = false;
    QByteArray m_contents;
    QString m_sourcePath;
    std::map<QString, std::shared_ptr<QXFileWrapper>> m_children;
};
