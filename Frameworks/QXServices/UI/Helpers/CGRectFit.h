#pragma once

#include <QRectF>
#include <QSizeF>

// The largest centred rectangle inside `source` with the aspect ratio of
// `target`, in whole units: the crop a thumbnail takes before it is scaled to
// the target size. Arithmetic order is fixed (see the .cpp) because callers
// compare results to the unit.
QRectF CGRectFit(QSizeF source, QSizeF target);
