#pragma once

#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"

#include <QObject>

class QXMainModelProtocol;

// The effect panels' view of an application document. Marks are checked against the
// document's validator (the mode's rules) before anything runs; the filter reset goes to the
// document's own handler, and while no command object handles it the reset the rules allowed
// is done here (effects and blend mode to their defaults, the engine cache for the develop
// filter), so the user's action is never lost.
class QXMainModelEffectPanels : public QObject, public QXEffectPanelsMainModel {
public:
    QXMainModelEffectPanels(QXMainModelProtocol& document, QObject* owner);

    QObject* documentObject() override;
    std::shared_ptr<QXAppStateService> appState() override;
    std::shared_ptr<QXRavxProcessor> imageProcessor() const override;
    std::shared_ptr<QXHistoryManagerProtocol> historyManager() override;
    bool reactionMark(qint64 mark, const QVariant& object) override;

private:
    QXMainModelProtocol& m_document;
};
