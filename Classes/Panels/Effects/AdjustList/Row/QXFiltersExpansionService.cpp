/*
 * Keeps one process-wide table from filter identifier to expanded flag, and answers with a
 * three-way int so that a stored collapse differs from no entry.
 */
#include "Classes/Panels/Effects/AdjustList/Row/QXFiltersExpansionService.h"

#include <QHash>

namespace {
// Main thread only, like the rows that ask.
QHash<QString, bool>& expansions()
{
    // Built on the first call, so it does not depend on static initialisation order.
    static QHash<QString, bool> stored;
    return stored;
}
} // namespace

int QXFiltersExpansionService::isExpandedForIdentifier(const QString& identifier)
{
    if (identifier.isEmpty())
        return kNotStored;
    const auto found = expansions().constFind(identifier);
    if (found == expansions().constEnd())
        return kNotStored;
    return *found ? kExpanded : kCollapsed;
}

void QXFiltersExpansionService::setExpanded(bool expanded, const QString& identifier)
{
    if (!identifier.isEmpty())
        expansions().insert(identifier, expanded);
}

void QXFiltersExpansionService::clear()
{
    expansions().clear();
}
