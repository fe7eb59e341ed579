#pragma once

// The stroke benchmarks' loop: per iteration one 20-point segment of a stroke, through the image
// view's point callback, until the stroke's preview has come and been painted.
#include "CanvasBenchDocument.h"

#include <benchmark/benchmark.h>

namespace canvasbench {

inline void timeStrokeSegments(benchmark::State& state, DocumentCanvas& c)
{
    QXImageView& view = *c.controller->imageView();
    const QSizeF canvasSize = c.document->imageProcessor()->canvasSize();
    c.controller->imageViewDidBeginDrawing(view);
    c.waitFor([] { return false; }, 200);
    // A 20-point brush moved 20 points on the screen per segment, over fresh pixels each time
    // (a new row per pass).
    const double segment = 20 / view.croppedImageScale();
    static double x = canvasSize.width() / 4;
    static double y = 0.3;
    for (auto _ : state) {
        x += segment;
        if (x > 3 * canvasSize.width() / 4) {
            x = canvasSize.width() / 4;
            y += 0.05;
        }
        c.shown = false;
        QElapsedTimer timer;
        timer.start();
        c.controller->imageViewDidDrawAtRelatedPoint(view, { x / canvasSize.width(), y }, 1, false);
        if (!c.waitFor([&] { return c.shown; }, 5000)) {
            state.SkipWithError("the stroke's preview never came");
            break;
        }
        const quint64 painted = view.paintedFrameCount();
        if (!c.waitFor([&] { return view.paintedFrameCount() != painted; }, 2000)) {
            state.SkipWithError("the stroke's preview was never painted");
            break;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    c.controller->imageViewDidEndDrawing(view);
}

} // namespace canvasbench
