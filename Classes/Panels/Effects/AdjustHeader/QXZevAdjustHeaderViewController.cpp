#include "Classes/Panels/Effects/AdjustHeader/QXZevAdjustHeaderViewController.h"

#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"

void QXZevAdjustHeaderViewController::addFilters()
{
    // The button was just clicked: its new state says whether the catalogue opens or closes.
    showEffectsPopover(!addFiltersButton()->pushed());
}

void QXZevAdjustHeaderViewController::showEffectsPopover(bool show)
{
    setFilterCatalogVisible(show);
}
