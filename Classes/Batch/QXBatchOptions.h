#pragma once

#include "Classes/Batch/QXBatchNamingOptions.h"
#include "Platform/QXError.h"

#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <optional>

// The extension of a stored set of batch options.
inline const QString kQXBatchOptionsPresetExtension = QStringLiteral("zvbo");
// The name of the options preset the last run used.
inline const QString QXBOLastUsedPresetName = QStringLiteral("Last Used");

// How the letters of an output name are written: as they come, all small or all capital.
enum class QXBatchLetterCase : qint64 { Keep = 0, Lower = 1, Upper = 2 };

// The options of one batch run: output type and quality, size rule, colour space,
// folder, name-clash question, processing settings and the output naming rule.
// A value: copying gives an independent set, equality compares every field.
class QXBatchOptions {
public:
    // The defaults a new run starts from.
    static QXBatchOptions newBatchOptions();

    QXBatchOptions copy() const { return *this; }
    bool operator==(const QXBatchOptions&) const = default;

    QString saveType() const { return m_saveType; }
    void setSaveType(const QString& type) { m_saveType = type; }
    // 0…1.
    double compressionQuality() const { return m_compressionQuality; }
    void setCompressionQuality(double quality);
    qint64 tiffCompression() const { return m_tiffCompression; }
    void setTiffCompression(qint64 compression) { m_tiffCompression = compression; }
    qint64 depth() const { return m_depth; }
    void setDepth(qint64 depth) { m_depth = depth; }
    // 0 sRGB, 1 Adobe RGB, 2 ProPhoto, others: none requested.
    qint64 colorSpaceType() const { return m_colorSpaceType; }
    void setColorSpaceType(qint64 type) { m_colorSpaceType = type; }
    // 0 keep, 1 long edge, 2 short edge, 3 width and height.
    quint64 sizeToFitType() const { return m_sizeToFitType; }
    void setSizeToFitType(quint64 type) { m_sizeToFitType = type; }
    double longEdge() const { return m_longEdge; }
    void setLongEdge(double edge) { m_longEdge = edge; }
    double shortEdge() const { return m_shortEdge; }
    void setShortEdge(double edge) { m_shortEdge = edge; }
    QSizeF dimensions() const { return m_dimensions; }
    void setDimensions(const QSizeF& dimensions) { m_dimensions = dimensions; }
    bool doNotEnlarge() const { return m_doNotEnlarge; }
    void setDoNotEnlarge(bool on) { m_doNotEnlarge = on; }
    bool chooseFolder() const { return m_chooseFolder; }
    void setChooseFolder(bool on) { m_chooseFolder = on; }
    QString outputFolderPath() const { return m_outputFolderPath; }
    void setOutputFolderPath(const QString& path) { m_outputFolderPath = path; }
    // The user chose the folder in this session (the options page sets it after a choice).
    bool saveOutputPath() const { return m_saveOutputPath; }
    void setSaveOutputPath(bool on) { m_saveOutputPath = on; }
    bool askForPermission() const { return m_askForPermission; }
    void setAskForPermission(bool on) { m_askForPermission = on; }
    // Keys in QXBatchSettingsKeys.h.
    QVariantMap imageProcessingSettings() const { return m_imageProcessingSettings; }
    void setImageProcessingSettings(const QVariantMap& settings) { m_imageProcessingSettings = settings; }
    // The name of an options preset; empty for plain options.
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    QXBatchNamingOptions& prefixNamingOptions() { return m_prefix; }
    QXBatchNamingOptions& baseNameNamingOptions() { return m_baseName; }
    QXBatchNamingOptions& suffixNamingOptions() { return m_suffix; }
    const QXBatchNamingOptions& prefixNamingOptions() const { return m_prefix; }
    const QXBatchNamingOptions& baseNameNamingOptions() const { return m_baseName; }
    const QXBatchNamingOptions& suffixNamingOptions() const { return m_suffix; }
    QXBatchLetterCase letterCase() const { return m_letterCase; }
    void setLetterCase(QXBatchLetterCase letterCase) { m_letterCase = letterCase; }

    // The output base name for the source `name` (no extension) of the item at `index`:
    // prefix + base (the source name when the base text is empty) + suffix, its letters
    // written in the chosen case. The result is
    // always one plain file name: separators and control characters become "_", ".." is
    // broken up and a leading "." is covered, so no part can lead out of the folder.
    // None when nothing is left to name the file.
    std::optional<QString> properFileNameFromName(const QString& name, qint64 index) const;

    // The file form: a property-list dictionary of fixed keys, read field by field;
    // a wrong type keeps the default, unknown keys are ignored.
    QVariantMap dictionary() const;
    static QXBatchOptions fromDictionary(const QVariantMap& dictionary);
    static std::optional<QXBatchOptions> readFromFile(const QString& path, QXError* error = nullptr);
    bool writeToFile(const QString& path, QXError* error = nullptr) const;

private:
    QString m_saveType;
    double m_compressionQuality = 0.9;
    qint64 m_tiffCompression = 5;
    qint64 m_depth = 8;
    qint64 m_colorSpaceType = 0;
    quint64 m_sizeToFitType = 0;
    double m_longEdge = 2048;
    double m_shortEdge = 1080;
    QSizeF m_dimensions {1920, 1080};
    bool m_doNotEnlarge = true;
    bool m_chooseFolder = false;
    QString m_outputFolderPath;
    bool m_saveOutputPath = false;
    bool m_askForPermission = true;
    QVariantMap m_imageProcessingSettings;
    QString m_name;
    QXBatchNamingOptions m_prefix;
    QXBatchNamingOptions m_baseName;
    QXBatchNamingOptions m_suffix;
    QXBatchLetterCase m_letterCase = QXBatchLetterCase::Keep;
};
