#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"

// What the layers list header asks of its list.
class QXLayersListHeaderDelegate {
public:
    virtual ~QXLayersListHeaderDelegate() = default;
    // Deletes the multi-selection, or the active layer when nothing is selected.
    virtual void removeSelectedLayers() = 0;
};

// The strip above the layer list: opacity, blend mode, add, delete and the layer menus.
class QXLayersListHeaderProtocol : public QXContainerProtocol, public QXContentProtocol {
public:
    ~QXLayersListHeaderProtocol() override = default;
    virtual QXLayersListHeaderDelegate* delegate() const = 0;
    virtual void setDelegate(QXLayersListHeaderDelegate* delegate) = 0;
    virtual void setAddNewLayerButtonEnabled(bool enabled) = 0;
};
