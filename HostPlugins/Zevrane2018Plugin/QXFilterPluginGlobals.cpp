/*
 * Gives the selector functions and the image exchange one shared view of the host's record, cells
 * and locked blocks. PluginMain fills the record and cell pointers before a selector runs. The
 * rectangle getters and setters test the same flag, so a rectangle written by a setter is read
 * back from the same field.
 */
#include "HostPlugins/Zevrane2018Plugin/QXFilterPluginGlobals.h"

namespace qxhostfilter {

FilterRecord* gFilterRecord = nullptr;
intptr_t* gDataHandle = nullptr;
int16_t* gResult = nullptr;
Parameters* gParams = nullptr;
Data* gData = nullptr;

namespace {

VRect wide(const Rect16& r)
{
    return {r.top, r.left, r.bottom, r.right};
}

// Coordinates must fit in 16 bits: 40000 would come out as -25536.
Rect16 narrow(const VRect& r)
{
    return {int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

} // namespace

bool using32BitCoordinates()
{
    // Without a record or a big-document block, the 16-bit fields are used.
    return gFilterRecord && gFilterRecord->bigDocumentData && gFilterRecord->bigDocumentData->PluginUsing32BitCoordinates;
}

VRect filterRect()
{
    return using32BitCoordinates() ? gFilterRecord->bigDocumentData->filterRect32 : wide(gFilterRecord->filterRect);
}

VRect inRect()
{
    return using32BitCoordinates() ? gFilterRecord->bigDocumentData->inRect32 : wide(gFilterRecord->inRect);
}

VRect outRect()
{
    return using32BitCoordinates() ? gFilterRecord->bigDocumentData->outRect32 : wide(gFilterRecord->outRect);
}

void setInRect(const VRect& r)
{
    if (using32BitCoordinates())
        gFilterRecord->bigDocumentData->inRect32 = r;
    else
        gFilterRecord->inRect = narrow(r);
}

void setOutRect(const VRect& r)
{
    if (using32BitCoordinates())
        gFilterRecord->bigDocumentData->outRect32 = r;
    else
        gFilterRecord->outRect = narrow(r);
}

void setMaskRect(const VRect& r)
{
    if (using32BitCoordinates())
        gFilterRecord->bigDocumentData->maskRect32 = r;
    else
        gFilterRecord->maskRect = narrow(r);
}

} // namespace qxhostfilter
