#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

#include <QDialog>
#include <QLabel>

class QEventLoop;
namespace Exiv2 {
class ExifData;
}

// One round trip of the host's image through the application: the image goes out as
// a TIFF in a private folder of ours, the application runs on it as a new process in
// plug-in mode while a small status window waits inside the host, and a changed file
// comes back as the result. One controller per filter run, on the host's main thread.
class QXFilterController_C9F8514DB9C8409392C436AC14EF023A : public QObject {
public:
    static inline const QString BundleIdentifier = QStringLiteral("com.quorbeck.zevrane2018");
    // Beside the application's executable: one line holding the bundle identifier.
    static inline const QString IdentityFileName = QStringLiteral("Zevrane2018.identity");
    static inline const QString ApplicationFileName = QStringLiteral("Zevrane2018");
    // A configured application executable, before the install prefix.
    static inline const char* ApplicationEnvironmentKey = "ZEVRANE2018_APPLICATION";
    static inline const QString ExchangeFolderName = QStringLiteral("QuorBeckPlugin");
    static inline const QString StartedText = QStringLiteral("Plugin started...");
    static inline const QString StartedAutomaticText = QStringLiteral("Plugin started in automatic mode...");
    static inline const QString NotFoundTitle = QStringLiteral("Error");
    static inline const QString NotFoundText = QStringLiteral("Could not find %1 on your computer.");
    static constexpr int LaunchDelayMs = 500;

    // What a round trip ended with.
    enum class Outcome { Filtered, NoChange, Unreadable, NotRun };

    static std::unique_ptr<QXFilterController_C9F8514DB9C8409392C436AC14EF023A> controller();
    ~QXFilterController_C9F8514DB9C8409392C436AC14EF023A() override;

    static QString appName() { return QStringLiteral("ZEVRANE 2018"); }
    QString pluginOwnerArg() const;
    static QString pluginOwnerArgForProcessName(const QString& processName);
    static QStringList launchArguments(const QString& imagePath, const QString& presetPath,
        const std::optional<QString>& originalImageName, bool shouldDisplayDialog, const QString& ownerArgument);

    // The round trip; a null image unless the application changed the file.
    QImage newFilteredImageFromImage(const QImage& image, const QVariantMap& imageProperties, const QString& presetPath,
        bool shouldDisplayDialog, const std::optional<QString>& originalImageName, const QByteArray& exifData,
        Outcome* outcome = nullptr);

    static bool saveImage(const QImage& image, const QString& path, const QVariantMap& properties);
    // Merges the host's EXIF block into the file; a block that cannot be read or a
    // file that cannot be rewritten leaves the file as it was.
    static bool addExifFromData(const QByteArray& exifData, const QString& path);
    static void exiv2ExifData(Exiv2::ExifData& exifData, const QStringList& eraseKeys);
    // A fresh "<UUID>.qtp" path in the exchange folder; empty when there is none.
    static QString GetTempPresetPath();
    // The private folder every exchanged file lives in; empty when none can be made.
    static QString exchangeFolder();
    // The application's executable when it is there and its identity file names us.
    static QString applicationPath();
    // The returned file as an image (8 or 16 bits, with its colour space); null when unreadable.
    static QImage readReturnedImage(const QByteArray& bytes);

    void applicationDidTerminate(qint64 processId);
    qint64 processID() const { return m_processID; }
    QDialog* window() const { return m_window; }
    QLabel* infoField() const { return m_infoField; }

private:
    QXFilterController_C9F8514DB9C8409392C436AC14EF023A();
    void windowDidLoad();
    QString newExchangePath(const QString& suffix) const;
    void launch(const QStringList& arguments, const QString& program);
    void endWait();

    qint64 m_processID = 0;
    QPointer<QDialog> m_window;
    QPointer<QLabel> m_infoField;
    QEventLoop* m_loop = nullptr;
};

// The bridge the filter's Start calls: a controller for one round trip.
QImage CreateFilteredImage(const QImage& image, const QVariantMap& imageProperties, const QString& presetPath,
    bool shouldDisplayDialog, const std::optional<QString>& originalImageName, const QByteArray& exifData,
    QXFilterController_C9F8514DB9C8409392C436AC14EF023A::Outcome* outcome = nullptr);
