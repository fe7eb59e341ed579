#pragma once

#include "Classes/Canvas/Preview/QXUpdatePreviewRequestParameters.h"

#include <QImage>
#include <QList>
#include <QRect>

#include <optional>
#include <utility>

// A render of a moved region made from the last one: the last picture's pixels moved, and
// only the strips it lacks rendered anew. Pictures run top down; regions are the requests'
// image coordinates (origin bottom left).
struct QXRegionShift {
    // The last picture's pixel for the new picture's (x, y) is (x + offset.x, y + offset.y).
    QPoint offset;
    // The new picture's pixels the last one lacks, as whole-width bands above and below and
    // side bands between them.
    QList<QRect> strips;

    // When `to` shows the pixels of `from` (a `picture`-sized answer) moved by whole pixels at
    // the same scale and the move leaves some of them in view. None otherwise, and for no move.
    static std::optional<QXRegionShift> between(const QXUpdatePreviewRequestParameters& from, QSize picture,
        const QXUpdatePreviewRequestParameters& to);
    // The last picture moved by `offset` with each strip's picture laid at its place. Null when
    // a picture is missing, of another format or not of its strip's size. Made in `spare` when
    // nobody else holds it and it has the size and format (a fresh picture of this size costs
    // more in first touches of its pages than the join itself).
    QImage join(const QImage& last, const QList<QImage>& stripPictures, QImage spare = {}) const;
};
