#pragma once

#include <QString>
#include <QVariantMap>

// The preset and preset-pack file extensions, taken from the document types
// the application declares, so one table names them for the whole program.
class QXPresetConstants {
public:
    static inline const QString kInfoDictionaryName = QStringLiteral("Info");
    static inline const QString kDocumentTypesKey = QStringLiteral("CFBundleDocumentTypes");
    static inline const QString kTypeNameKey = QStringLiteral("CFBundleTypeName");
    static inline const QString kTypeExtensionsKey = QStringLiteral("CFBundleTypeExtensions");
    static inline const QString kPresetTypeName = QStringLiteral("Preset");
    static inline const QString kPresetPackTypeName = QStringLiteral("PresetPack");

    // Worked out once per process; empty when the application declares no such type.
    static QString presetFileExtension();
    static QString presetPackFileExtension();

    // The first extension of the last declared document type named `typeName`.
    static QString extensionForDocumentType(const QVariantMap& infoDictionary, const QString& typeName);
    // The application's information dictionary ("Info.plist" in its resources); empty when unreadable.
    static QVariantMap applicationInfoDictionary();
};
