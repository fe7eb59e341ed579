#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

class QXIPLayer;
class QXMainModelProtocol;
class QXMenuItemSlider;
class QXSuperMenu;
class QXSuperMenuItem;

// The mask and brush menus of a document: built afresh on each request from
// item lists of UI marks and the separator token.
namespace qxmaskmenus {

inline const QString kQXMaskMenuSeparator = QStringLiteral("kQXMaskMenuSeparator");
inline const QString kBrushSettingsHeader = QStringLiteral("BRUSH SETTINGS");
inline const QString kPenPressureHeader = QStringLiteral("PEN PRESSURE");
// Shown by the feather slider: 9.99 per slider step, as the brush panel always showed it.
inline constexpr double kFeatherFormatterMultiplier = 9.99;

// The edit-mask list of a menu type: 0 = Fill, Copy, Paste; otherwise Fill, Invert, Clear,
// separator, Copy, Paste, and for type 1 on a top-level layer a separator and Show Mask.
QVariantList editMaskItemsForType(qint64 type, bool topLevelLayer);
// The edit-mask menu of a layer in the type's style.
std::shared_ptr<QXSuperMenu> editMaskMenu(const std::shared_ptr<QXMainModelProtocol>& mainModel,
                                          const std::shared_ptr<QXIPLayer>& layer, qint64 type);
// Nothing for a type other than 0, 1 and 2.
std::shared_ptr<QXSuperMenu> editMaskMenu(const std::shared_ptr<QXMainModelProtocol>& mainModel,
                                          const std::shared_ptr<QXIPLayer>& layer, qint64 type, const QVariantList& items);
std::shared_ptr<QXSuperMenu> maskMenuForSubbar(const std::shared_ptr<QXMainModelProtocol>& mainModel);

std::shared_ptr<QXMenuItemSlider> densitySliderForLayer(const std::shared_ptr<QXIPLayer>& layer);
std::shared_ptr<QXMenuItemSlider> featherSliderForLayer(const std::shared_ptr<QXIPLayer>& layer);
// Nothing outside the brush (1) and clone-and-stamp (3) modes.
std::shared_ptr<QXMenuItemSlider> sizeSlider(const std::shared_ptr<QXMainModelProtocol>& mainModel);
std::shared_ptr<QXMenuItemSlider> softnessSlider(const std::shared_ptr<QXMainModelProtocol>& mainModel);
std::shared_ptr<QXMenuItemSlider> opacitySlider(const std::shared_ptr<QXMainModelProtocol>& mainModel);

std::shared_ptr<QXSuperMenuItem> headerItem(const QString& title);

} // namespace qxmaskmenus
