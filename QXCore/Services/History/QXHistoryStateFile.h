#pragma once

#include "Platform/QXError.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// The state file of one history step: "<history folder>/<UUID>.state", a property-list
// dictionary written by the history's delegate. The UUID may come from a loaded
// package, so only a canonical UUID names a file.
class QXHistoryStateFile {
public:
    static inline const QString kStateExtension = QStringLiteral("state");
    static inline const QString kErrorDomain = QStringLiteral("QXHistoryStateFile");

    // Empty when `uuid` is not a canonical UUID.
    static QString path(const QString& historyPath, const QString& uuid);
    static std::optional<QVariantMap> read(
        const QString& historyPath, const QString& uuid, QXError* error = nullptr);
    // Atomic: a failed write leaves the previous file whole.
    static bool write(
        const QString& historyPath, const QString& uuid, const QVariantMap& state, QXError* error = nullptr);
    static bool remove(const QString& historyPath, const QString& uuid);
};
