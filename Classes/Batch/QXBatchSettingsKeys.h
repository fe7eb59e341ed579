#pragma once

#include <QString>

// Keys of a batch run's processing settings (QXBatchOptions::imageProcessingSettings).
// The run reads the preset, its amount and the sharpening level; the rest travels
// with the options and their presets.
inline const QString kQXBatchSettingsPresetGroupId = QStringLiteral("presetGroupId");
inline const QString kQXBatchSettingsPresetUUID = QStringLiteral("presetUUID");
inline const QString kQXBatchSettingsPresetAmount = QStringLiteral("presetAmount");
inline const QString kQXBatchSettingsPresetName = QStringLiteral("presetName");
inline const QString kQXZevraneBatchSettingsSharpeningLevel = QStringLiteral("zevraneSharpeningLevel");
inline const QString kQXZevraneBatchSettingsResolution = QStringLiteral("zevraneResolution");
inline const QString kQXZevraneBatchSettingsResolutionUnit = QStringLiteral("zevraneResolutionUnit");
inline const QString kQXZevraneBatchSettingsAlignment = QStringLiteral("zevraneAlignment");
inline const QString kQXZevraneBatchSettingsGhostReduction = QStringLiteral("zevraneGhostReduction");
inline const QString kQXZevraneBatchSettingsChromaticAberrationReduction
    = QStringLiteral("zevraneChromaticAberrationReduction");
inline const QString kQXZevraneBatchSettingsColorDenoise = QStringLiteral("zevraneColorDenoise");
inline const QString kQXZevraneBatchSettingsReferenceImage = QStringLiteral("zevraneReferenceImage");
inline const QString kQXZevraneBatchSettingsAmount = QStringLiteral("zevraneAmount");

// Values when a key is absent.
inline constexpr double kQXBatchDefaultPresetAmount = 1.0;
inline constexpr qint64 kQXZevraneBatchDefaultSharpeningLevel = 0;
inline constexpr double kQXZevraneBatchDefaultResolution = 300;
inline constexpr quint64 kQXZevraneBatchDefaultResolutionUnit = 0;
inline constexpr qint64 kQXZevraneBatchDefaultReferenceImage = 0;
inline constexpr qint64 kQXZevraneBatchDefaultAmount = 1;
