#pragma once

#include "Classes/Service/Services/QXAdjustListProtocol.h"
#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"

#include <QList>
#include <QtGlobal>

// Where the layer list may report; it sends nothing yet.
class QXLayerListOutProtocol {
public:
    virtual ~QXLayerListOutProtocol() = default;
};

// The layer list section of the right side panel.
class QXLayerListProtocol : public QXContainerProtocol, public QXContentProtocol {
public:
    ~QXLayerListProtocol() override = default;
    // The listener must outlive the list or hand another (or none) before it goes.
    virtual void setMainModelWithAnimationListener(
        const std::shared_ptr<QXMainModelProtocol>& mainModel, QXAnimationListenerProtocol*)
    {
        setMainModel(mainModel);
    }
    // The multi-selection as layer indices (0 = bottom), ascending; empty for none.
    virtual QList<qint64> selectedLayerIdxs() const { return {}; }
    virtual QXLayerListOutProtocol* delegate() const { return nullptr; }
    virtual void setDelegate(QXLayerListOutProtocol*) { }
};
