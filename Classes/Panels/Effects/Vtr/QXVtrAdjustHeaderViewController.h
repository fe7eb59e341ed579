#pragma once

#include "Classes/Panels/Effects/AdjustHeader/QXAdjustHeaderViewController.h"

// The adjust panel header of the HDR edition; it differs from the base only by its own look
// (the layout named after it). Nothing in this application makes it.
class QXVtrAdjustHeaderViewController : public QXAdjustHeaderViewController {
public:
    static inline const QString kClassName = QStringLiteral("QXVtrAdjustHeaderViewController");
    using QXAdjustHeaderViewController::QXAdjustHeaderViewController;
};
