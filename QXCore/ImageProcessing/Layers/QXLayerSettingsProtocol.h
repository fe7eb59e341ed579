#pragma once

#include <QtGlobal>

// The limits on a document's layers: how many top-level layers, and how many filters per layer.
class QXLayerSettingsProtocol {
public:
    // The value that means "no limit".
    static constexpr quint64 kQXNoLimit = ~quint64(0);
    // The filter rows the adjust list has: no layer may hold a filter that no row can show.
    static constexpr quint64 kQXFilterRowsCount = 49;
    // The slots of the layer list: no layer may exist that no row shows.
    static constexpr quint64 kQXLayerRowsCount = 20;

    virtual ~QXLayerSettingsProtocol() = default;
    virtual quint64 maxLayersCount() const = 0;
    virtual quint64 maxFiltersCount() const = 0;
    // The filter limit that holds: the configured one, never more than the rows that show
    // filters (an absent or unbounded limit counts as that many).
    quint64 filtersLimit() const { return qMin(maxFiltersCount(), kQXFilterRowsCount); }
    // The same for layers: never more than the list's slots.
    quint64 layersLimit() const { return qMin(maxLayersCount(), kQXLayerRowsCount); }
};
