#pragma once

#include "Frameworks/QXClasses/QXBaseInjectorService.h"

// The core library's service locator: the applications ask it (through their own locator,
// which falls back to it) for the core's objects by interface and never name the classes.
// Every answer is a new object, except the layer settings, of which the process has one.
// Interfaces it does not know give nothing; it falls back to no other locator.
//
// With parameters, it answers the two processors that can be made from a file
// ("QXRavxImageUrl": a local path or file URL) and the result image made from a QImage
// ("NSImageKey").
class QXCoreInjectorService : public QXBaseInjectorService {
public:
    static inline const QString kQXRavxImageUrlKey = QStringLiteral("QXRavxImageUrl");
    static inline const QString kNSImageKey = QStringLiteral("NSImageKey");

    QXCoreInjectorService();

    // The process's core locator (the one the applications' locator falls back to).
    static const QXCoreInjectorService& shared();
};
