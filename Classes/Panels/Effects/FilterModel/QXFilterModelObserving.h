#pragma once

#include "Frameworks/QXClasses/QXAbstractModelObservingProtocol.h"

class QXFilterModel;

// What every part of a filter row hears of its filter.
class QXFilterModelCommonObserving : public virtual QXAbstractModelObservingProtocol {
public:
    virtual void filterModelUpdateBorder(QXFilterModel*) { }
    virtual void filterModelDidChangeEffect(QXFilterModel*) { }
    virtual void filterModelDidChangeEnableState(QXFilterModel*) { }
    virtual void filterModelCollapseAllFilters(QXFilterModel*) { }
    virtual void filterModelExpandAllFilters(QXFilterModel*) { }
};

// What the row's header hears: name, mask and effect-list changes.
class QXFilterModelHeaderObserving : public virtual QXAbstractModelObservingProtocol {
public:
    virtual void filterModelNameDidChange(QXFilterModel*) { }
    virtual void filterModelNeedsUpdateMaskVisibility(QXFilterModel*) { }
    // Refresh the mask thumbnail now / soon (the header debounces).
    virtual void filterModelMaskNeedsUpdate(QXFilterModel*) { }
    virtual void filterModelMaskNeedsScheduleUpdate(QXFilterModel*) { }
    virtual void filterModelEffectListDidChange(QXFilterModel*) { }
};
