#pragma once

#include <QList>
#include <QObject>

#include <memory>

class QXBlendMode;
class QXHistoryManagerProtocol;
class QXIPLayer;
class QXSuperMenu;
class QXSuperMenuItem;
class QXUIReactionProtocol;

// One per document: the layer menus. The blend-mode menu is built by class methods so any
// panel can show it; the target answers the pressed and highlighted actions.
class QXLayerMenuController : public QObject {
public:
    // Menu types: 0 the standard form (no highlight, no preview), 1 the popover form.
    enum MenuType { StandardMenu = 0, PopoverMenu = 1 };

    explicit QXLayerMenuController(std::shared_ptr<QXUIReactionProtocol> reaction, QObject* parent = nullptr);

    // Separators are null entries, kept only when asked for.
    static QList<std::shared_ptr<QXBlendMode>> blendModeInstancesIncludeDelimeters(bool includeDelimeters);
    // Null for a type other than 0 and 1 (logged).
    static std::shared_ptr<QXSuperMenu> blendModeMenuForLayer(const std::shared_ptr<QXIPLayer>& layer,
                                                               QXLayerMenuController* target, bool includeDelimeters,
                                                               int type);
    // The popover form; with a history manager it previews each mode while the pointer rests
    // on it and puts everything back when the menu closes without a choice.
    static std::shared_ptr<QXSuperMenu>
    blendModeMenuForLayer(const std::shared_ptr<QXIPLayer>& layer,
                          const std::shared_ptr<QXHistoryManagerProtocol>& historyManager,
                          QXLayerMenuController* target, bool includeDelimeters);
    static void prepareMenu(const std::shared_ptr<QXSuperMenu>& menu, const std::shared_ptr<QXIPLayer>& layer,
                            const std::shared_ptr<QXHistoryManagerProtocol>& historyManager);

    // The layer of the last context menu.
    std::shared_ptr<QXIPLayer> layer() const { return m_layer; }
    void setLayer(std::shared_ptr<QXIPLayer> layer) { m_layer = std::move(layer); }

    // Mark 195 through the reaction handler, then the item's mode on the layer.
    virtual void menuItemBlendHighlighted(QXSuperMenuItem& sender);
    // Only the sender on, then as highlighted.
    virtual void menuItemBlendPressed(QXSuperMenuItem& sender);

private:
    std::shared_ptr<QXUIReactionProtocol> m_reaction;
    std::shared_ptr<QXIPLayer> m_layer;
};
