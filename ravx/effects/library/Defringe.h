#pragma once

#include "ravx/render/PlanarImage.h"

namespace ravx {

// Removes the purple and green fringes lenses leave along strong edges: a pixel whose
// colour is purple (red and blue above green) or green (green above red and blue) loses
// that colour, keeping its luminance, as far as the luminance around it changes sharply.
// Coloured areas away from edges keep their colour.
struct Defringe {
    // How far around a pixel the edge is looked for, in render pixels.
    static int radiusFor(float scale);
    // `out` becomes in.rect() with three planes; `scratch` points at two scratch buffers.
    static void apply(const render::PlanarImage& in, render::PlanarImage& out, int radius,
                      render::PlanarImage* scratch);
};

} // namespace ravx
