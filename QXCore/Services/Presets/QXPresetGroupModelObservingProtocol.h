#pragma once

#include "Frameworks/QXClasses/QXAbstractModelObservingProtocol.h"

class QXPresetGroup;

// Told when the files of a preset group's folders change.
class QXPresetGroupModelObservingProtocol : public virtual QXAbstractModelObservingProtocol {
public:
    virtual void didChangePresetGroupContents(QXPresetGroup* group) { }
};
