#pragma once

#include <QList>
#include <QVariant>

#include <memory>
#include <type_traits>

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

    // The commands object that answers the commands below for this one: the document hands
    // them to the one the locator made for it. None here, as for the commands object itself,
    // which implements every command.
    virtual std::shared_ptr<QXDocumentCommandsProtocol> documentCommands() { return nullptr; }

    // ---- commands; each answers true when the command was consumed. Unless overridden, each
    // goes to documentCommands(), and nothing is consumed without one.
    virtual bool reactionQXUIIdEnterReaction()
    {
        return forward(&QXDocumentCommandsProtocol::reactionQXUIIdEnterReaction);
    }
    virtual bool reactionQXUIIdEscReaction()
    {
        return forward(&QXDocumentCommandsProtocol::reactionQXUIIdEscReaction);
    }
#define QX_FORWARDED_COMMAND(name)                                                                           \
    virtual bool name(const QVariant& object)                                                                \
    {                                                                                                        \
        return forward(&QXDocumentCommandsProtocol::name, object);                                           \
    }
    QX_FORWARDED_COMMAND(reactionQXUIIdPresetsFolder)
    QX_FORWARDED_COMMAND(reactionQXUIIdWorkspacesFolder)
    QX_FORWARDED_COMMAND(reactionQXUIIdBackspaceReaction)
    QX_FORWARDED_COMMAND(reactionQXUIIdDoneReaction)
    QX_FORWARDED_COMMAND(reactionQXUIIdResetReaction)
    QX_FORWARDED_COMMAND(reactionQXUIIdFilterReset)
    QX_FORWARDED_COMMAND(reactionQXUIIdMaskSubbarMenu)
    QX_FORWARDED_COMMAND(reactionQXUIIdMaskEnable)
    QX_FORWARDED_COMMAND(reactionQXUIIdMaskShow)
    QX_FORWARDED_COMMAND(reactionQXUIIdMaskCreateLuminosity)
    QX_FORWARDED_COMMAND(reactionQXUIIdMaskClear)
    QX_FORWARDED_COMMAND(reactionQXUIIdMaskInvert)
    QX_FORWARDED_COMMAND(reactionQXUIIdMaskFill)
    QX_FORWARDED_COMMAND(reactionQXUIIdMaskCopy)
    QX_FORWARDED_COMMAND(reactionQXUIIdMaskPaste)
    QX_FORWARDED_COMMAND(reactionQXUIIdMaskDelete)
    QX_FORWARDED_COMMAND(reactionQXUIIdBrushSubbarMenu)
    QX_FORWARDED_COMMAND(reactionQXUIIdBrushContextMenu)
    QX_FORWARDED_COMMAND(reactionQXUIIdPenAdjustRadius)
    QX_FORWARDED_COMMAND(reactionQXUIIdPenAdjustOpacity)
#undef QX_FORWARDED_COMMAND

private:
    template <typename... Args>
    bool forward(
        bool (QXDocumentCommandsProtocol::*command)(Args...), const std::remove_reference_t<Args>&... args)
    {
        const auto commands = documentCommands();
        return commands && ((*commands).*command)(args...);
    }
};
