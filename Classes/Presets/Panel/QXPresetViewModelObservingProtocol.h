/*
 * Defines the calls by which the preset view model reaches its observers. The model's relay runs
 * one method on the observers and passes the model, so they can read its state, along with the
 * notification where its details matter. The bodies are empty, so an observer overrides just what
 * it uses.
 */
#pragma once

#include "Frameworks/QXClasses/QXAbstractModelObservingProtocol.h"
#include "Platform/QXNotificationCenter.h"

class QXPresetViewModel;

// What the preset panel hears from its model: the document's, processor's, app state's and
// active layer's notifications, relayed. Every method is optional.
class QXPresetViewModelObservingProtocol : public virtual QXAbstractModelObservingProtocol {
public:
    virtual void presetPanelVisibilityChanged(QXPresetViewModel*) { }
    virtual void processorImageDidLoad(QXPresetViewModel*) { }
    // Relayed once per document set on the model, not for each update.
    virtual void processorDidUpdate(QXPresetViewModel*) { }
    virtual void layerArrangementDidChange(QXPresetViewModel*) { }
    // Held back while a tool mode works on another processor, as is workingProcessorDidChange.
    virtual void processorDidChangeActiveLayer(QXPresetViewModel*) { }
    virtual void historyStateDidRestore(QXPresetViewModel*, const QXNotification&) { }
    virtual void cropDescriptionDidChange(QXPresetViewModel*) { }
    virtual void orientationDidChange(QXPresetViewModel*) { }
    virtual void adjustPresetsVisibility(QXPresetViewModel*, const QXNotification&) { }
    // The notification is lent for the call; copy what is needed later.
    virtual void leftOrRightArrowDidPress(QXPresetViewModel*, const QXNotification&) { }
    virtual void selectPresetByIndexNotification(QXPresetViewModel*, const QXNotification&) { }
    virtual void selectPresetByGroupIDNotification(QXPresetViewModel*, const QXNotification&) { }
    virtual void showGroupsPopover(QXPresetViewModel*) { }
    virtual void workingProcessorDidChange(QXPresetViewModel*) { }
    virtual void layerPresetDidChange(QXPresetViewModel*, const QXNotification&) { }
    virtual void layerDidChangeScaleTexture(QXPresetViewModel*) { }
    virtual void layerPresetAmountDidChange(QXPresetViewModel*) { }
    virtual void layerDidChangeTransform(QXPresetViewModel*) { }
};
