/*
 * Adapts a document to the panels' interface; deriving from QObject lets a parent own the adapter.
 */
#pragma once

#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"

#include <QObject>

class QXMainModelProtocol;

// The effect panels' view of an application document (QXMainModelProtocol).
class QXMainModelEffectPanels : public QObject, public QXEffectPanelsMainModel {
public:
    QXMainModelEffectPanels(QXMainModelProtocol& document, QObject* owner);

    QObject* documentObject() override;
    std::shared_ptr<QXAppStateService> appState() override;
    std::shared_ptr<QXRavxProcessor> imageProcessor() const override;
    std::shared_ptr<QXHistoryManagerProtocol> historyManager() override;
    std::shared_ptr<QXUIReactionProtocol> reaction() override;
    std::shared_ptr<QXUIValidatorProtocol> validator() override;

private:
    // Not owned. The document must outlive every call made through the adapter, which is why
    // fromObject makes the document its parent.
    QXMainModelProtocol& m_document;
};
