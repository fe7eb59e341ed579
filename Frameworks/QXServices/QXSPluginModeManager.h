#pragma once

#include <QString>
#include <QStringList>

// What a host asked for when it started the application: the plug-in-mode
// arguments of the host filter plug-in and of the launcher, read once.
//   <image path>... -QXPresetPath <path> -QXPluginOriginalImageName <title>
//   -QXShouldProcessAutomatically -QXPhotoshopPluginOwner | -QXElementsPluginOwner
//   | -QXLightroomPluginOwner -QXExportPresets <path> -QXPluginMode
// Other arguments starting with "-" are ignored one by one.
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

    bool isPluginMode() const { return m_pluginMode; }
    qint64 pluginOwner() const { return m_pluginOwner; }
    // The first image path, or empty.
    QString imagePath() const { return m_imagePaths.value(0); }
    QStringList imagePaths() const { return m_imagePaths; }
    QString presetPath() const { return m_presetPath; }
    QString originalImageName() const { return m_originalImageName; }
    bool isProcessAutomatically() const { return m_processAutomatically; }
    QString exportPresetsPath() const { return m_exportPresetsPath; }
    // No project data comes back from a host in this build.
    bool psSmartObjectDataExists() const { return false; }

private:
    bool m_pluginMode = false;
    qint64 m_pluginOwner = Lightroom;
    QStringList m_imagePaths;
    QString m_presetPath;
    QString m_originalImageName;
    bool m_processAutomatically = false;
    QString m_exportPresetsPath;
};
