#pragma once

#include "HostPlugins/Zevrane2018Plugin/QXFilterPluginGlobals.h"

#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QVariantMap>

#include <optional>
#include <vector>

// Between the host's planes and one image: the filter rectangle's tiles become an
// interleaved image (8-bit RGB888 or 16-bit RGBX64, with the host's colour space),
// and a returned image goes back into the planes. Works on the record in
// qxhostfilter::gFilterRecord and writes its answers into the result cell.
namespace qxhostfilter {

// The transparency plane of an RGB document with four planes, as the host gave it.
struct SideBuffer {
    QByteArray samples; // width × height samples of depth/8 bytes
    bool isEmpty() const { return samples.isEmpty(); }
};

// Pixels as floats 0…1, three per pixel, rows from the top.
struct BitmapData {
    int width = 0, height = 0;
    std::vector<float> rgb;
};

// The image of the filter rectangle, or a null image (the result cell tells why,
// when it was the host's or the user's doing).
QImage CreateImage(SideBuffer* sideBuffer);
// The resolution in DPI from the host's 16.16 values.
QVariantMap imagePropertiesFromFilterRecord(const FilterRecord& record);
// Writes a returned image into the host's planes inside the selection.
void UpdateImage(const QImage& image, const SideBuffer& sideBuffer);
// The image rendered into `colorSpace` (an invalid one is the device's RGB); a space
// that cannot serve for output gives Adobe RGB (1998). Nothing for an unsupported depth.
std::optional<BitmapData> CreateBitmapDataForImageInColorSpace(const QImage& image, const QColorSpace& colorSpace);
// The host's profile when it offers a usable one, else the device's RGB (invalid).
QColorSpace exchangeColorSpace();

} // namespace qxhostfilter
