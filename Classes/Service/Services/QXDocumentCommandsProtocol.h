#pragma once

#include <QList>
#include <QVariant>

#include <memory>

class QXIPLayer;
class QXSuperMenu;

// The document's command handlers and menus: the document answers them through
// its commands object, which the locator makes with the document as main model.
class QAction;

class QXDocumentCommandsProtocol {
public:
    virtual ~QXDocumentCommandsProtocol() = default;

    // ---- menus
    virtual void rasterizeLayer(const std::shared_ptr<QXIPLayer>& layer) = 0;
    virtual std::shared_ptr<QXSuperMenu> editMaskMenuForLayer(const std::shared_ptr<QXIPLayer>& layer, qint64 type) = 0;
    virtual std::shared_ptr<QXSuperMenu> maskMenuForSubbar() = 0;
    virtual std::shared_ptr<QXSuperMenu> brushMenuForSubbar() = 0;
    virtual std::shared_ptr<QXSuperMenu> pluginsMenuWithType(qint64 type) = 0;
    virtual QList<qint64> pluginMenuTags() = 0;
    // Whether a menu item that acts on the document is enabled (also sets its title and
    // visibility); the document's own menu validation.
    virtual bool validateDocumentMenuItem(QAction*) { return true; }

    // ---- commands; each answers true when the command was consumed
    virtual bool reactionQXUIIdPresetsFolder(const QVariant& sender) = 0;
    virtual bool reactionQXUIIdWorkspacesFolder(const QVariant& sender) = 0;
    virtual bool reactionQXUIIdEnterReaction() = 0;
    virtual bool reactionQXUIIdEscReaction() = 0;
    virtual bool reactionQXUIIdBackspaceReaction(const QVariant& object) = 0;
    virtual bool reactionQXUIIdDoneReaction(const QVariant& object) = 0;
    virtual bool reactionQXUIIdResetReaction(const QVariant& object) = 0;
    virtual bool reactionQXUIIdFilterReset(const QVariant& object) = 0;
    virtual bool reactionQXUIIdMaskSubbarMenu(const QVariant& object) = 0;
    virtual bool reactionQXUIIdMaskEnable(const QVariant& object) = 0;
    virtual bool reactionQXUIIdMaskShow(const QVariant& object) = 0;
    virtual bool reactionQXUIIdMaskCreateLuminosity(const QVariant& object) = 0;
    virtual bool reactionQXUIIdMaskClear(const QVariant& object) = 0;
    virtual bool reactionQXUIIdMaskInvert(const QVariant& object) = 0;
    virtual bool reactionQXUIIdMaskFill(const QVariant& object) = 0;
    virtual bool reactionQXUIIdMaskCopy(const QVariant& object) = 0;
    virtual bool reactionQXUIIdMaskPaste(const QVariant& object) = 0;
    virtual bool reactionQXUIIdMaskDelete(const QVariant& object) = 0;
    virtual bool reactionQXUIIdBrushSubbarMenu(const QVariant& object) = 0;
    virtual bool reactionQXUIIdBrushContextMenu(const QVariant& object) = 0;
    virtual bool reactionQXUIIdPenAdjustRadius(const QVariant& object) = 0;
    virtual bool reactionQXUIIdPenAdjustOpacity(const QVariant& object) = 0;
};
