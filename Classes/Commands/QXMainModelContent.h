#pragma once

#include "Classes/Service/Services/QXContentProtocol.h"

#include <QtGlobal>

#include <memory>

class QXAppStateService;
class QXHistoryManagerProtocol;
class QXMainModelProtocol;
class QXRavxProcessor;
class QXIPLayer;

// An object of the command layer that serves one document, held weakly: the
// document owns it. Every accessor answers null once the document is gone.
class QXMainModelContent : public QXContentProtocol {
public:
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override { m_mainModel = mainModel; }
    std::shared_ptr<QXMainModelProtocol> mainModel() const { return m_mainModel.lock(); }

protected:
    std::shared_ptr<QXAppStateService> appState() const;
    std::shared_ptr<QXRavxProcessor> processor() const;
    std::shared_ptr<QXHistoryManagerProtocol> historyManager() const;
    // The processor's active layer as a member of its tree, or null.
    std::shared_ptr<QXIPLayer> activeLayer() const;
    quint64 currentMode() const;

private:
    std::weak_ptr<QXMainModelProtocol> m_mainModel;
};
