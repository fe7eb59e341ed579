#pragma once

#include <QtGlobal>

// Colour space of a result image and of an export. Unspecified keeps the pixel
// data's own profile.
enum QXImageColorSpace : qint64 {
    QXImageColorSpaceUnspecified = 0,
    QXImageColorSpaceSRGB = 1,
    QXImageColorSpaceAdobeRGB = 2,
    QXImageColorSpaceProPhoto = 3,
    QXImageColorSpaceP3 = 4,
};
