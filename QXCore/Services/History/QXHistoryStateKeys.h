#pragma once

#include <QString>

// The keys of a history state file ("<history>/<UUID>.state") that the history itself reads:
// where layer states sit, and which of their entries name files. Layer states and
// parameters write these entries and alias the names from here.
struct QXHistoryStateKeys {
    // The two keys of a state file that hold layer states.
    static inline const QString kInitialLayerDictionaryKey = QStringLiteral("InitialLayerDictionary");
    static inline const QString kLayersKey = QStringLiteral("Layers");
    // A layer state's sublayers and effects, an effect's parameter records.
    static inline const QString kSubLayersStatesKey = QStringLiteral("SubLayersStates");
    static inline const QString kEffectsArrayKey = QStringLiteral("EffectsArray");
    static inline const QString kParametersKey = QStringLiteral("Parameters");
    // Files a layer state names.
    static inline const QString kTexturePathKey = QStringLiteral("TexturePath");
    static inline const QString kHistoryTextureNameKey = QStringLiteral("HistoryTextureName");
    static inline const QString kHistoryMaskNameKey = QStringLiteral("HistoryMaskName");
    // A parameter's optional data, its kind, and the path inside a dictionary of kind 5.
    static inline const QString kOptionalDataKey = QStringLiteral("OptionalData");
    static inline const QString kOptionalDataTypeKey = QStringLiteral("OptionalDataType");
    static inline const QString kOptionalDataPathKey = QStringLiteral("QXParameterOptionalDataPathKey");
    // Kinds of optional data that name a file: the path itself, or a dictionary with the path.
    static constexpr int kOptionalDataTypePath = 4;
    static constexpr int kOptionalDataTypePathDictionary = 5;
};
