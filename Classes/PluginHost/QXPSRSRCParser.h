#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Reads what the plug-in host needs from a filter bundle's PiPL resource: is it
// a filter, its name, its entry point and its version. The resource file is
// scanned for its "8BIM" property records; lengths are the 4-byte big-endian
// field and every read stays inside the file.
class QXPSRSRCParser {
public:
    static inline const QString InfoPlistPath = QStringLiteral("Contents/Info.plist");
    static inline const QString ResourcesPath = QStringLiteral("Contents/Resources");
    static inline const QString PackageTypeKey = QStringLiteral("CFBundlePackageType");
    static inline const QString FilterPackageType = QStringLiteral("8BFM");

    // True when the bundle's Info.plist gives package type "8BFM".
    static bool isFilterPluginAtPath(const QString& path);
    // The first "*.rsrc" (any case) under Contents/Resources; empty when none.
    static QString rsrcFilePathForPluginPath(const QString& path);

    // True when the resource file could be read (also when it names no filter).
    bool parsePluginAtPath(const QString& path);
    // The scan itself, over the resource file's bytes.
    void parseRsrcContent(const QByteArray& content);

    // The value of the first "8BIM"<key> record at or after *range; *range
    // becomes the record's place. Nothing when absent or malformed.
    static std::optional<QByteArray> rsrcContent(const QByteArray& content, const QByteArray& key, qsizetype* range);

    bool isFilter() const { return m_isFilter; }
    const std::optional<QString>& name() const { return m_name; }
    const std::optional<QString>& entryPointMacIntel64() const { return m_entryPointMacIntel64; }
    int32_t vers() const { return m_vers; }

private:
    bool m_isFilter = false;
    std::optional<QString> m_name;
    std::optional<QString> m_entryPointMacIntel64;
    int32_t m_vers = 0;
};
