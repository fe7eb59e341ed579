#pragma once

#include "Classes/Service/Services/QXContentProtocol.h"

#include <QString>

// The Touch Bar stand-in of a document window: a model of the items of each
// mode, shown by an optional strip. The main view makes it by class name for
// every new document and asks for a new model at the end of every transit.
class QXTouchBarControllerProtocol : public QXContentProtocol {
public:
    static inline const QString kClassName = QStringLiteral("QXTouchBarController");
    // The strip is off unless the user turned it on from the View menu.
    static inline const QString kQXTouchBarStripVisibleKey = QStringLiteral("QXTouchBarStripVisible");
    static inline const QString kQXTouchBarStripVisibilityDidChangeNotification
        = QStringLiteral("QXTouchBarStripVisibilityDidChangeNotification");

    ~QXTouchBarControllerProtocol() override = default;
    // The items go; the next request builds them again for the mode in force.
    virtual void invalidateTouchBar() = 0;
};
