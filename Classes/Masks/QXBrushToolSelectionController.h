#pragma once

#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"

#include <memory>

class QXIPLayer;
class QXMainModelProtocol;

// The menu that picks a layer's mask tool: brush, radial mask and gradient mask enter
// their modes (the items' tags), "Luminosity" builds a luminosity mask at once. Opened
// for a layer row it makes that layer active and edited; opened for a filter it makes
// the filter edited and leaves the active layer; opened for no layer it works on the
// processor's edited layer.
class QXBrushToolSelectionController : public QXASuperMenu {
public:
    static inline const QString kBrushTitle = QStringLiteral("Brush");
    static inline const QString kRadialMaskTitle = QStringLiteral("Radial Mask");
    static inline const QString kGradientMaskTitle = QStringLiteral("Gradient Mask");
    static inline const QString kLuminosityTitle = QStringLiteral("Luminosity");

    static std::shared_ptr<QXBrushToolSelectionController> selectionControllerWithMainModel(
        const std::shared_ptr<QXMainModelProtocol>& mainModel);
    static std::shared_ptr<QXBrushToolSelectionController> selectionControllerWithMainModel(
        const std::shared_ptr<QXMainModelProtocol>& mainModel, const std::shared_ptr<QXIPLayer>& layer);

    std::shared_ptr<QXIPLayer> representedLayer() const { return m_representedLayer.lock(); }

    bool validateMenuItem(QXSuperMenuItem& item);
    void changeModeAction(QXSuperMenuItem& item);
    void luminosityMaskAction(QXSuperMenuItem& item);

private:
    std::weak_ptr<QXMainModelProtocol> m_mainModel;
    std::weak_ptr<QXIPLayer> m_representedLayer;
    bool m_hasRepresentedLayer = false;
};
