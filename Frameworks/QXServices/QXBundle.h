#pragma once

#include <QString>
#include <QVariantMap>

#include <mutex>
#include <optional>

// The application bundle: the resource folder the application ships beside
// its executable (Resources/ next to it), as opposed to wherever a library or
// tool happens to run from. Tests and tools point it elsewhere with the
// environment variable ZEVRANE_RESOURCES or setResourcePath().
class QXBundle {
public:
    static inline const char* const ResourcesEnvironmentVariable = "ZEVRANE_RESOURCES";
    static inline const QString ResourcesFolderName = QStringLiteral("Resources");

    static QXBundle& appBundle();

    // The set path, else $ZEVRANE_RESOURCES, else <executable folder>/Resources.
    QString resourcePath() const;
    // Empty goes back to the environment and the default.
    void setResourcePath(const QString& path);

    // The existing file or folder "<name>.<type>" (just <name> when the type
    // is empty) in the resource folder or its `directory`; empty when missing
    // or when the name would lead outside the resource folder.
    QString pathForResource(
        const QString& name, const QString& type = {}, const QString& directory = {}) const;
    // The property list "<name>.plist" of the resource folder as a dictionary; none when it
    // is missing, unreadable or not a dictionary.
    std::optional<QVariantMap> dictionaryFromPlistNamed(const QString& name) const;

private:
    QXBundle() = default;
    mutable std::mutex m_mutex;
    QString m_resourcePath;
};
