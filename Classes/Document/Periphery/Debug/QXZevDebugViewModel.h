/*
 * Ties a window that may outlive its document to settings that live inside that document's app
 * state. Accessors and setters go through debugModel(), while changes come back through the
 * observer callbacks and end in notifyAboutChanges().
 */
#pragma once

#include "Classes/Document/Periphery/Debug/QXLcpModel.h"
#include "Classes/Service/Models/QXZevDebugModel.h"
#include "Frameworks/QXServices/UI/Base/QXAbstractViewModel.h"

#include <memory>

// The debug window's model: forwards to one document's settings object, held
// weakly through the app state that owns it, and reloads the window on every change.
class QXZevDebugViewModel : public QXAbstractViewModel, public QXZevDebugModelObservingProtocol {
public:
    QXZevDebugViewModel(std::weak_ptr<void> owner, QXZevDebugModel* debugModel);

    // The raw pointer is only as good as the owner at this moment: nothing here extends its life,
    // so use it at once and do not store it.
    QXZevDebugModel* debugModel() const { return m_owner.expired() ? nullptr : m_debugModel; }
    std::shared_ptr<QXLcpModel> lcpModel() const { return m_lcpModel; }
    // Sends no change notice, so set it before the view model is attached and the window reloaded.
    void setLcpModel(std::shared_ptr<QXLcpModel> model) { m_lcpModel = std::move(model); }

    void changeLowResEnabledFlag();
    void changeShowDevelopFilters();
    void changeShowFpsFlag();
    void changeFastRawOpeningFlag();
    void setLowResRetinaScale(double scale);
    void setLowResNonRetinaScale(double scale);
    void setMinSideLength(double length);
    void setMaxSideLength(double length);
    void resetToDefaults();

    bool isLowResEnabled() const;
    bool isDevelopFiltersShown() const;
    bool isShowFPS() const;
    bool fastRAWEnabled() const;
    double lowResRetinaScale() const;
    double lowResNonRetinaScale() const;
    double minSideLength() const;
    double maxSideLength() const;

    // The callbacks ignore which setting changed and which object sent it; all of them ask for the
    // same general refresh.
    void debugModelDidChangeShowDevelopFiltersFlag(QXZevDebugModel*) override { notifyAboutChanges(); }
    void debugModelDidChangeShowFPSFlag(QXZevDebugModel*) override { notifyAboutChanges(); }
    void debugModelDidChangeFastRAWFlag(QXZevDebugModel*) override { notifyAboutChanges(); }
    void debugModelDidChangeLowResRetinaScale(QXZevDebugModel*) override { notifyAboutChanges(); }
    void debugModelDidChangeLowResNonRetinaScale(QXZevDebugModel*) override { notifyAboutChanges(); }
    void debugModelDidChangeMinSideLength(QXZevDebugModel*) override { notifyAboutChanges(); }
    void debugModelDidChangeMaxSideLength(QXZevDebugModel*) override { notifyAboutChanges(); }

private:
    // Any shared pointer converts to this type while keeping its own reference count, so the
    // owner's class need not be known here.
    std::weak_ptr<void> m_owner;
    QXZevDebugModel* m_debugModel = nullptr;
    std::shared_ptr<QXLcpModel> m_lcpModel;
};
