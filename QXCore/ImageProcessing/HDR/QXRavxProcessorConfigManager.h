#pragma once

#include "Platform/QXError.h"

#include <QString>

class QXImageReader;

// Process-wide processor switches from a JSON file: {"RavxFlags": {"<switch>": <boolean>}},
// for the shared image reader and the effect catalogue.
// Run it before any processor reads the switches; it takes no locks of its own.
class QXRavxProcessorConfigManager {
public:
    static inline const QString kErrorDomain = QStringLiteral("QXRavxProcessorConfigManager");
    enum ErrorCode : qint64 { CannotRead = 1, NotJSON = 2, NotSwitches = 3 };

    static inline const QString kRavxFlagsKey = QStringLiteral("RavxFlags");
    static inline const QString kImageReaderAppliesRAWDevelop
        = QStringLiteral("ImageReaderAppliesRAWDevelop");
    static inline const QString kReplaceEffectIDIntoRawID = QStringLiteral("ReplaceEffectIDIntoRawID");
    static inline const QString kImageReaderNewOpenMethod = QStringLiteral("ImageReaderNewOpenMethod");
    static inline const QString kImageReaderFineDenoise = QStringLiteral("ImageReaderFineDenoise");
    static inline const QString kImageReaderFastRawPreview = QStringLiteral("ImageReaderFastRawPreview");

    // Sets the shared reader's switches named in the file; other names change nothing.
    // A file that cannot be read, is not JSON or holds no switch object changes nothing,
    // is logged, and answers false with the reason.
    static bool loadFromFile(const QString& path, QXError* error = nullptr);
    static bool loadFromFile(const QString& path, QXImageReader& reader, QXError* error = nullptr);
};
