#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// What a host asked for when it started the application: the plug-in-mode
// arguments of the host filter plug-in and of the launcher, read once.
//   <image path>... -QXPresetPath <path> -QXPluginOriginalImageName <title>
//   -QXShouldProcessAutomatically -QXPhotoshopPluginOwner | -QXElementsPluginOwner
//   | -QXLightroomPluginOwner -QXExportPresets <path> -QXPluginMode
// Other arguments starting with "-" are ignored one by one.
//
// The preset file at "-QXPresetPath" is ours: an XML property list
// {"presetName", "presetID", "projectData"} that the host filter plug-in keeps in
// the host's action and hands back on a replay. It is read at construction when
// it exists, as outside input (typed, size-capped); a bad one is logged and ignored.
class QXSPluginModeManager {
public:
    static inline const QString PluginModeArgument = QStringLiteral("-QXPluginMode");
    static inline const QString PhotoshopOwnerArgument = QStringLiteral("-QXPhotoshopPluginOwner");
    static inline const QString ElementsOwnerArgument = QStringLiteral("-QXElementsPluginOwner");
    static inline const QString LightroomOwnerArgument = QStringLiteral("-QXLightroomPluginOwner");
    static inline const QString PresetPathArgument = QStringLiteral("-QXPresetPath");
    static inline const QString OriginalImageNameArgument = QStringLiteral("-QXPluginOriginalImageName");
    static inline const QString ProcessAutomaticallyArgument
        = QStringLiteral("-QXShouldProcessAutomatically");
    static inline const QString ExportPresetsArgument = QStringLiteral("-QXExportPresets");

    enum PluginOwner : qint64 { Lightroom = 0, Photoshop = 1, Aperture = 2, PhotoshopElements = 3 };

    // Over the application's arguments (QCoreApplication::arguments()), read on first use.
    static QXSPluginModeManager& sharedManager();
    // Over given arguments; the first is the program and is skipped.
    explicit QXSPluginModeManager(const QStringList& arguments);
    // Tests start the shared manager over their own arguments (and back over none).
    static void resetSharedManagerForTesting(const QStringList& arguments);

    bool isPluginMode() const { return m_pluginMode; }
    qint64 pluginOwner() const { return m_pluginOwner; }
    // The first image path, or empty.
    QString imagePath() const { return m_imagePaths.value(0); }
    QStringList imagePaths() const { return m_imagePaths; }
    QString presetPath() const { return m_presetPath; }
    QString originalImageName() const { return m_originalImageName; }
    bool isProcessAutomatically() const { return m_processAutomatically; }
    QString exportPresetsPath() const { return m_exportPresetsPath; }

    // The file Apply writes and the host reads back: the first image path, only
    // while it is an existing regular file and not a link; empty otherwise.
    QString savePath() const;
    // Bracket images after the first, which replace the paths to open.
    QStringList HDRPaths() const { return m_imagePaths.size() > 1 ? m_imagePaths.mid(1) : QStringList(); }
    // No host hands one over: Apply keeps the source's type.
    QString lightroomExtrasResPath() const { return {}; }
    QString presetName() const { return m_presetName; }
    QString presetID() const { return m_presetID; }
    bool psSmartObjectDataExists() const { return !m_smartPressetData.isEmpty(); }
    QByteArray smartPressetData() const { return m_smartPressetData; }
    // Apply keeps the project only for the Photoshop hosts, which hand a preset path.
    bool isValidConditionsForPSSmartObject() const;
    void storeSmartPressetData(const QByteArray& data) { m_storedPressetData = data; }

    // The window title for a document named `name` and the image name the document keeps
    // (empty: keep its own): the host's name with the handed-over file's extension for the
    // Photoshop hosts; "<name>.tiff" for a Lightroom TIFF without a host name.
    struct DisplayName {
        QString title;
        QString originalImageName;
    };
    DisplayName displayNameForName(const QString& name) const;

    // Ends plug-in mode with a result: writes the preset file (the applied preset's
    // name and id, and the stored project data) atomically. False, after logging,
    // when the file could not be written. The caller then quits.
    bool applyPluginMode(const QString& appliedPresetName = {}, const QString& appliedPresetID = {});
    // Ends plug-in mode without a result: writes nothing and ends the application.
    void cancelEditImage();

    // How the application is ended (a queued quit by default); tests record it.
    using Terminator = std::function<void()>;
    static void setTerminatorForTesting(Terminator terminator);
    static void terminateApplication();

    static constexpr qint64 kMaximumPresetFileSize = 256LL * 1024 * 1024;
    static inline const QString PresetNameKey = QStringLiteral("presetName");
    static inline const QString PresetIDKey = QStringLiteral("presetID");
    static inline const QString ProjectDataKey = QStringLiteral("projectData");

private:
    void readPresetFile();

    bool m_pluginMode = false;
    qint64 m_pluginOwner = Lightroom;
    QStringList m_imagePaths;
    QString m_presetPath;
    QString m_originalImageName;
    bool m_processAutomatically = false;
    QString m_exportPresetsPath;
    QString m_presetName;
    QString m_presetID;
    QByteArray m_smartPressetData;
    QByteArray m_storedPressetData;
};
