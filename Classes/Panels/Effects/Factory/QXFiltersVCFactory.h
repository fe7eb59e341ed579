#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

class QXEffectViewModel;
class QXIPLayer;
class QXIPEffect;
class QXViewController;

// Chooses an effect's panel by identifier and recycles panels through the shared pool.
// Special and tool panels register their makers at start; this library never links them,
// and an identifier with nothing registered gets the generic effect panel.
class QXFiltersVCFactory {
public:
    using Maker = std::function<QXViewController*()>;

    // Identifier → the panel class that stands for it (the full table; a class is built only
    // once something registered a maker for its identifier).
    static const QMap<QString, QString>& controllersMap();
    static void registerControllerMaker(const QString& identifier, Maker maker);
    static bool hasRegisteredMaker(const QString& identifier);

    static QXViewController* filterVCForIdentifier(const QString& identifier,
                                                   const std::shared_ptr<QXEffectViewModel>& viewModel,
                                                   const QString& ownerIdentifier);
    static void deactivateFilterViewControllersForOwnerIdentifier(const QString& ownerIdentifier);

    // Filters shown as one panel chosen by the filter's own identifier.
    static bool currentLayerNeedsSpecialController(const QString& filterIdentifier);
    // The effects a filter shows: its own in order, then its sublayers' depth first.
    static QList<std::shared_ptr<QXIPEffect>> childsForLayer(const std::shared_ptr<QXIPLayer>& layer);
    // The tool part's top margin for effects in list order; `current` when there are none.
    static double topMarginForEffectIdentifiers(const QList<QString>& identifiers, double current);
};
