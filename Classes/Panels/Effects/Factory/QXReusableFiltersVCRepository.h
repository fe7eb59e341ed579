#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class QXViewController;

// The process-wide pool of effect panels (main thread only), shared by every document: idle
// panels per effect identifier, last in first out, and the panels each owner shows.
class QXReusableFiltersVCRepository {
public:
    // Idle panels kept per identifier; more are deleted (the bounded pool stands in for
    // dropping entries under memory pressure).
    static constexpr qsizetype kMaxIdlePerIdentifier = 8;

    static QXViewController* popCachedFilterVCForIdentifier(const QString& identifier);
    // Replaces a panel recorded earlier under that identifier; a panel is active for one
    // owner only, so it leaves any other owner's map.
    static void activateFilterVC(QXViewController* controller, const QString& identifier, const QString& ownerIdentifier);
    static void deactivateFitersVCForOwnerIdentifier(const QString& ownerIdentifier);

    static QList<QString> ownersOfController(const QXViewController* controller);
    static qsizetype cachedCountForIdentifier(const QString& identifier);
    static void clearCache();
};
