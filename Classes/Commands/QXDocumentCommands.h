#pragma once

#include "Classes/Commands/QXMainModelContent.h"
#include "Classes/Service/Services/QXDocumentCommandsProtocol.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

class QXBaseSettings;
class QXSuperMenuItem;

// The document's command handlers: what Enter, Esc, Backspace, Done and Reset do
// in each mode, the filter and lens resets, the store folders and rasterising a
// layer. The locator makes one per document (the document forwards to it).
class QXDocumentCommands : public QXDocumentCommandsProtocol, public QXMainModelContent {
public:
    static inline const QString kQXCropResetNotification = QStringLiteral("kQXCropResetNotification");
    static inline const QString kQXResetToInitialMaskNotification = QStringLiteral("kQXResetToInitialMaskNotification");
    static inline const QString kQXCreateHDRNotification = QStringLiteral("kQXCreateHDRNotification");
    static inline const QString kRasterizeActionName = QStringLiteral("Layer: Rasterize");
    static inline const QString kRasterizeProgressTitle = QStringLiteral("Rasterize...");
    static inline const QString kQXRadialGradientMaskClearNotification
        = QStringLiteral("kQXRadialGradientMaskClearNotification");
    static inline const QString kCreatingLuminosityMaskTitle = QStringLiteral("Creating Luminosity Mask...");
    static inline const QString kLuminosityMaskCreatedActionName = QStringLiteral("Luminosity Mask: Created");

    // ---- menus of the mask and plug-in commands (built with those commands)
    void rasterizeLayer(const std::shared_ptr<QXIPLayer>& layer) override;
    std::shared_ptr<QXSuperMenu> editMaskMenuForLayer(const std::shared_ptr<QXIPLayer>& layer, qint64 type) override;
    std::shared_ptr<QXSuperMenu> maskMenuForSubbar() override;
    std::shared_ptr<QXSuperMenu> brushMenuForSubbar() override;
    // The callback runs first when the menu closes; the pen-pressure items are dropped then.
    std::shared_ptr<QXSuperMenu> brushMenuForSubbarWithCloseCallback(std::function<void()> callback);
    // Made on first use, kept until the brush menu that showed them closes.
    std::shared_ptr<QXSuperMenuItem> penAdjustRadiusItem();
    std::shared_ptr<QXSuperMenuItem> penAdjustOpacityItem();
    // 1 when the brush or clone settings have that pen-pressure flag on, else 0.
    int penAdjustRadiusItemState() const;
    int penAdjustOpacityItemState() const;
    // The processor copy held while a luminosity mask is computed.
    std::shared_ptr<QXRavxProcessor> createLuminosityMaskProcessor() const { return m_createLuminosityMaskProcessor; }
    std::shared_ptr<QXSuperMenu> pluginsMenuWithType(qint64 type) override;
    QList<qint64> pluginMenuTags() override;
    bool validateDocumentMenuItem(QAction* item) override;
    // The plug-in host builds the Plug-ins menus; it sits above the commands and registers here.
    using PluginsMenuProvider = std::function<std::shared_ptr<QXSuperMenu>(QXMainModelProtocol& model, qint64 type)>;
    static void setPluginsMenuProvider(PluginsMenuProvider provider);
    static void setPluginMenuTagsProvider(std::function<QList<qint64>()> provider);

    // ---- commands
    bool reactionQXUIIdPresetsFolder(const QVariant& sender) override;
    bool reactionQXUIIdWorkspacesFolder(const QVariant& sender) override;
    bool reactionQXUIIdEnterReaction() override;
    bool reactionQXUIIdEscReaction() override;
    bool reactionQXUIIdBackspaceReaction(const QVariant& object) override;
    bool reactionQXUIIdDoneReaction(const QVariant& object) override;
    bool reactionQXUIIdResetReaction(const QVariant& object) override;
    bool reactionQXUIIdFilterReset(const QVariant& object) override;
    bool reactionQXUIIdMaskSubbarMenu(const QVariant& object) override;
    bool reactionQXUIIdMaskEnable(const QVariant& object) override;
    bool reactionQXUIIdMaskShow(const QVariant& object) override;
    bool reactionQXUIIdMaskCreateLuminosity(const QVariant& object) override;
    bool reactionQXUIIdMaskClear(const QVariant& object) override;
    bool reactionQXUIIdMaskInvert(const QVariant& object) override;
    bool reactionQXUIIdMaskFill(const QVariant& object) override;
    bool reactionQXUIIdMaskCopy(const QVariant& object) override;
    bool reactionQXUIIdMaskPaste(const QVariant& object) override;
    bool reactionQXUIIdMaskDelete(const QVariant& object) override;
    bool reactionQXUIIdBrushSubbarMenu(const QVariant& object) override;
    bool reactionQXUIIdBrushContextMenu(const QVariant& object) override;
    bool reactionQXUIIdPenAdjustRadius(const QVariant& object) override;
    bool reactionQXUIIdPenAdjustOpacity(const QVariant& object) override;

    // Leaves dodge and burn or a gradient filter for the navigation mode (hand when the
    // image layer is active and the mode is a mask tool, which that layer cannot take).
    void enterReactionHandlerForDodgeBurnAndAdjGradient();
    // In the transform filter mode the last parameter group of the lens layer's develop
    // effect, in the lens-correction mode its first group.
    void filterTransformLensCorrectionReset();
    // The filter reset of a layer: effects and blend mode; the RAW develop layer also empties
    // the engine's cache.
    static void resetFilterLayer(const std::shared_ptr<QXIPLayer>& layer, QXRavxProcessor* processor);

private:
    // The given layer, else the edited one, else the active one.
    std::shared_ptr<QXIPLayer> maskTargetLayer(const QVariant& object) const;
    std::shared_ptr<QXSuperMenuItem> penAdjustItem(std::shared_ptr<QXSuperMenuItem>& field, qint64 mark);
    bool togglePenAdjust(bool radius);

    std::shared_ptr<QXSuperMenuItem> m_penAdjustRadiusItem, m_penAdjustOpacityItem;
    // The settings whose pen-pressure flags the commands toggle: the brush (1) or the
    // clone-and-stamp (3) tool's; none in other modes.
    QXBaseSettings* penAdjustOfCurrentMode() const;
    std::shared_ptr<QXRavxProcessor> m_createLuminosityMaskProcessor;
    // The menu on screen stays alive until the next one replaces it.
    std::shared_ptr<QXSuperMenu> m_shownMenu;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
