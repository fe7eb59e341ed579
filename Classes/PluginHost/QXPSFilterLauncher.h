#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

// Runs a filter plug-in on an image for the editor. The plug-in never runs in
// the editor's process: the helper program QXPSPluginRunner (built beside the
// executable) loads it, with the image, name and EXIF bytes handed over in a
// private temporary folder that is removed on every road. The editor's event
// loop keeps turning while it waits; a crash, a hang (ended after the timeout)
// or a failing plug-in is no result and one log line.
class QXPSFilterLauncher {
public:
    static inline const QString RunnerName = QStringLiteral("QXPSPluginRunner");
    static inline const QString ImageFileName = QStringLiteral("image.rgbx");
    static inline const QString ResultFileName = QStringLiteral("result.rgbx");
    static inline const QString NameFileName = QStringLiteral("name.txt");
    static inline const QString ExifFileName = QStringLiteral("exif.bin");
    // The shared object sits in "Contents/Linux/<CFBundleExecutable>".
    static inline const QString ExecutableKey = QStringLiteral("CFBundleExecutable");
    static inline const QString ExecutableFolder = QStringLiteral("Contents/Linux");
    static constexpr int DefaultTimeoutMs = 120000;

    // Pixels of R, G, B and an ignored byte, row after row.
    struct RawImage {
        int32_t width = 0;
        int32_t height = 0;
        QByteArray pixels;
    };
    static std::optional<RawImage> readImageFile(const QString& path);
    static bool writeImageFile(const QString& path, const RawImage& image);

    static QXPSFilterLauncher& sharedLauncher();

    // The filtered image (no alpha), or nothing.
    std::optional<QImage> filterImage(const QImage& image, const QString& pluginPath,
        const std::optional<QString>& originalName, const QByteArray& exifData);

    // The plug-in's shared object, or empty when the bundle does not name a usable one.
    static QString executablePathForPluginPath(const QString& pluginPath);

    // "device:inode:size:modification time (ns)" of an open file or a path;
    // the helper loads the library only when it still has the identity seen here.
    static QString fileIdentity(int fd);
    static QString fileIdentity(const QString& path);

    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    QString runnerPath() const;

private:
    int m_timeoutMs = DefaultTimeoutMs;
};
