#pragma once

#include <QString>

// Whether each filter's row is expanded, by the filter's layer UUID: in memory only, shared
// by every document and empty at every start.
class QXFiltersExpansionService {
public:
    enum : int { kCollapsed = 0, kExpanded = 1, kNotStored = 2 };

    static int isExpandedForIdentifier(const QString& identifier);
    // An empty identifier is ignored.
    static void setExpanded(bool expanded, const QString& identifier);
    static void clear();
};
