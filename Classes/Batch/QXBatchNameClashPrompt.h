#pragma once

#include <QString>

// Asks what to do when a batch output name is taken. Runs on the main thread while the
// batch queue waits; the window installs an alert, tests answer directly.
class QXBatchNameClashPromptProtocol {
public:
    enum Answer : qint64 { Replace = 1000, Stop = 1001, KeepBoth = 1002 };
    struct Result {
        qint64 answer = KeepBoth;
        bool applyToAll = false;
    };

    static inline const QString kMessageFormat = QStringLiteral(
        "An item named \"%@\" already exists in this location. Do you want to replace it with the one you’re moving?");
    static inline const QString kReplaceTitle = QStringLiteral("Replace");
    static inline const QString kStopTitle = QStringLiteral("Stop");
    static inline const QString kKeepBothTitle = QStringLiteral("Keep both");
    static inline const QString kApplyToAllTitle = QStringLiteral("Apply to all");

    virtual ~QXBatchNameClashPromptProtocol() = default;
    // `name` is the taken file's base name.
    virtual Result askAboutExistingName(const QString& name) = 0;
};
