#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;
class QXAppStateService;
class QXHistoryManagerProtocol;
class QXIPImage;
class QXIPLayer;
class QXMainModelProtocol;
class QXRavxProcessor;
class QXTransitHold;

// Denoise's Done: the working copy rendered at full size and handed to a new layer above the
// document's active layer, its texture file a 16-bit TIFF written into a private temporary
// folder (the history keeps a copy), one step "Denoise: Apply". Every road ends the progress, lowers the history block,
// removes the folder and gives the hold back; a failure also takes the step back, tells the user
// and keeps the mode with its working copy. Main thread; the road keeps itself alive through
// its pending completions only.
class QXDenoiseApplyRoad : public std::enable_shared_from_this<QXDenoiseApplyRoad> {
public:
    // `hold` may be null (nothing to give back).
    static void start(const std::shared_ptr<QXMainModelProtocol>& document, std::unique_ptr<QXTransitHold> hold);

    QXDenoiseApplyRoad(const std::shared_ptr<QXMainModelProtocol>& document, std::unique_ptr<QXTransitHold> hold);
    ~QXDenoiseApplyRoad();

private:
    void render();
    void rendered(const std::shared_ptr<QXIPImage>& image);
    void textureLoaded(bool success);
    void fail();
    void endProgress();

    std::weak_ptr<QXMainModelProtocol> m_document;
    std::weak_ptr<QXAppStateService> m_appState;
    std::shared_ptr<QXRavxProcessor> m_working;
    std::shared_ptr<QXHistoryManagerProtocol> m_alternateHistory;
    std::weak_ptr<QXHistoryManagerProtocol> m_history;
    std::unique_ptr<QXTransitHold> m_hold;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::weak_ptr<QXIPLayer> m_layer;
    bool m_ownTrial = false;
    bool m_blocked = false;
};
