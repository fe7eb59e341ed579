#pragma once

#include <QtGlobal>

// The limits on a document's layers: how many top-level layers, and how many filters per layer.
class QXLayerSettingsProtocol {
public:
    // The value that means "no limit".
    static constexpr quint64 kQXNoLimit = ~quint64(0);

    virtual ~QXLayerSettingsProtocol() = default;
    virtual quint64 maxLayersCount() const = 0;
    virtual quint64 maxFiltersCount() const = 0;
};
