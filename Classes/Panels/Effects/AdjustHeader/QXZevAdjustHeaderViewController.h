#pragma once

#include "Classes/Panels/Effects/AdjustHeader/QXAdjustHeaderViewController.h"

// This application's header: the add-filters button opens and closes the catalogue, and the
// lens and transform buttons stay hidden.
class QXZevAdjustHeaderViewController : public QXAdjustHeaderViewController {
public:
    static inline const QString kClassName = QStringLiteral("QXZevAdjustHeaderViewController");
    using QXAdjustHeaderViewController::QXAdjustHeaderViewController;
    void addFilters() override;
    void showEffectsPopover(bool show) override;
    bool activeLayerHasLensAndTransform() const override { return false; }
};
