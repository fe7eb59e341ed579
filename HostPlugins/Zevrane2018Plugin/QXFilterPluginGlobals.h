#pragma once

#include "Platform/FilterPluginInterface/QXFilterPluginInterface.h"

#include <cstdint>

// The process-wide state of one call of the filter entry: the host calls on its
// main thread, one call at a time, and the values below hold only during it.
namespace qxhostfilter {

// The parameters block, kept by the host with the filter's last settings.
struct Parameters {
    int16_t amount;
    int16_t disposition;
    uint8_t ignoreSelection;
};

// The working block, kept in the host's data cell between the selectors of a run.
struct Data {
    static constexpr int PresetPathSize = 256;
    char presetPath[PresetPathSize]; // NUL-terminated UTF-8, written by Start, read by Finish
    uint8_t colorTable[256 * 3];
    Boolean queryForParameters;
    int32_t bufferCount;
    int32_t proxyScale;
};

extern FilterRecord* gFilterRecord;
extern intptr_t* gDataHandle;
extern int16_t* gResult;
extern Parameters* gParams;
extern Data* gData;

// The rectangles through the 32-bit fields when the host offers them and the flag is
// set, else through the record's 16-bit ones.
bool using32BitCoordinates();
VRect filterRect();
void setInRect(const VRect& r);
void setOutRect(const VRect& r);
void setMaskRect(const VRect& r);
VRect inRect();
VRect outRect();

inline int32_t width(const VRect& r) { return r.right - r.left; }
inline int32_t height(const VRect& r) { return r.bottom - r.top; }

} // namespace qxhostfilter
