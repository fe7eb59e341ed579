#pragma once

#include <memory>

class QObject;
class QXAppStateService;
class QXHistoryManagerProtocol;
class QXIPLayer;
class QXRavxProcessor;
class QXUIReactionProtocol;
class QXUIValidatorProtocol;

// What the effect panels need of their document, named as the document names it. Panels
// hold the document as a QObject (QXViewController::mainModel) and reach this view of it
// through `fromObject`: an object that adopts this class is taken as it is; a document of
// the application (QXMainModelProtocol) is seen through an adapter it owns.
class QXEffectPanelsMainModel {
public:
    virtual ~QXEffectPanelsMainModel() = default;

    virtual QObject* documentObject() = 0;
    virtual std::shared_ptr<QXAppStateService> appState() = 0;
    // Null before the first load.
    virtual std::shared_ptr<QXRavxProcessor> imageProcessor() const = 0;
    virtual std::shared_ptr<QXHistoryManagerProtocol> historyManager() = 0;
    // The document's command dispatcher: it applies the mode's rules first; a refused mark
    // is consumed without effect, and a mark without a handler comes back unconsumed so the
    // caller acts itself. Null while the document has none.
    virtual std::shared_ptr<QXUIReactionProtocol> reaction() = 0;
    // The document's command validator (which commands the mode's rules hide); null when none.
    virtual std::shared_ptr<QXUIValidatorProtocol> validator() { return nullptr; }

    // The document behind a controller's main model, or nullptr.
    static QXEffectPanelsMainModel* fromObject(QObject* mainModel);
    // Its processor and the processor's active layer, or null.
    static std::shared_ptr<QXRavxProcessor> imageProcessorOf(QObject* mainModel);
    static std::shared_ptr<QXIPLayer> activeLayerOf(QObject* mainModel);
};
