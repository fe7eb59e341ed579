#pragma once

#include <QString>

// Turns workspace files of the older form (".plist" in the user folder) into
// ".zvws" files named after their workspace, never taking a name in use.
class QXWorkspaceMigrator {
public:
    explicit QXWorkspaceMigrator(const QString& path) : m_path(path) { }
    static void migrateWithPath(const QString& path);

    QString path() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }

    // Moves every ".plist" entry of the folder; content is never changed, and a
    // file that cannot be moved stays where it is.
    void migrate() const;

private:
    QString m_path;
};
