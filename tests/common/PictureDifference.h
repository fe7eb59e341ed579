#pragma once

#include <QImage>

namespace testsupport {

// The largest difference of one colour channel between two pictures; 255 when their sizes differ.
int largestDifference(const QImage& a, const QImage& b);

} // namespace testsupport
