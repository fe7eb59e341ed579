#pragma once

#include "Classes/Commands/QXMainModelContent.h"
#include "Classes/Service/Services/QXDocumentCommandsProtocol.h"

#include <QString>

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

    // ---- menus of the mask and plug-in commands (built with those commands)
    void rasterizeLayer(const std::shared_ptr<QXIPLayer>& layer) override;
    std::shared_ptr<QXSuperMenu> editMaskMenuForLayer(const std::shared_ptr<QXIPLayer>& layer, qint64 type) override;
    std::shared_ptr<QXSuperMenu> maskMenuForSubbar() override;
    std::shared_ptr<QXSuperMenu> brushMenuForSubbar() override;
    std::shared_ptr<QXSuperMenu> pluginsMenuWithType(qint64 type) override;
    QList<qint64> pluginMenuTags() override;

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
};
