#pragma once

#include <QSizeF>

#include <cfloat>

// Named crop proportions as sizes (width : height). The three special values
// are markers, not proportions, and equal the rotated crop rectangle's
// markers so both sets can be compared with each other.
inline constexpr QSizeF QXAspectRatioFreeform { 0, 0 };
inline constexpr QSizeF QXAspectRatioOriginal { double(FLT_MAX), double(FLT_MAX) };
inline constexpr QSizeF QXAspectRatioTransposed { -double(FLT_MAX), -double(FLT_MAX) };

inline constexpr QSizeF QXAspectRatio1x1 { 1, 1 };
inline constexpr QSizeF QXAspectRatio2x3 { 2, 3 };
inline constexpr QSizeF QXAspectRatio3x2 { 3, 2 };
inline constexpr QSizeF QXAspectRatio3x4 { 3, 4 };
inline constexpr QSizeF QXAspectRatio4x3 { 4, 3 };
inline constexpr QSizeF QXAspectRatio4x5 { 4, 5 };
inline constexpr QSizeF QXAspectRatio5x4 { 5, 4 };
inline constexpr QSizeF QXAspectRatio5x7 { 5, 7 };
inline constexpr QSizeF QXAspectRatio7x5 { 7, 5 };
inline constexpr QSizeF QXAspectRatio8x11 { 8.5, 11 };
inline constexpr QSizeF QXAspectRatio11x8 { 11, 8.5 };
inline constexpr QSizeF QXAspectRatio9x16 { 9, 16 };
inline constexpr QSizeF QXAspectRatio16x9 { 16, 9 };
inline constexpr QSizeF QXAspectRatio10x16 { 10, 16 };
inline constexpr QSizeF QXAspectRatio16x10 { 16, 10 };
// A page cover (820 x 312) and a shared-link feed image (1200 x 628); both
// differ from every named proportion above, so a title lookup finds them.
inline constexpr QSizeF QXAspectRatioFacebookCover { 820, 312 };
inline constexpr QSizeF QXAspectRatioFacebookFeed { 1200, 628 };
