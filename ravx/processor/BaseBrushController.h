#pragma once

#include "ravx/core/Geometry.h"
#include "ravx/processor/BrushSetting.h"

namespace ravx {

// Brush modes: 0 paints the mask towards 1, 1 erases it towards 0, 2 (dodge and burn,
// whose masks start at 0.5) brings it back towards the neutral 0.5.
enum BrushMode : int { BrushModePaint = 0, BrushModeErase = 1, BrushModeDodgeBurn = 2 };

// What every brush of the engine shares: the canvas it paints on, its mode and the
// stroke bracket. Points are relative to the canvas, origin at the top left.
class BaseBrushController {
public:
    explicit BaseBrushController(const _Size<int>& canvasSize) : m_canvasSize(canvasSize) { }
    virtual ~BaseBrushController() = default;

    _Size<int> getCanvasSize() const { return m_canvasSize; }
    int getBrushMode() const { return m_brushMode; }
    // Modes other than 0, 1 and 2 leave the mode unchanged.
    void setBrushMode(int mode)
    {
        if (mode >= 0 && mode <= 2)
            m_brushMode = mode;
    }

    virtual void beginStroke() = 0;
    virtual void endStroke() = 0;
    // Undoes the stroke in progress; answers whether that changed anything.
    virtual bool cancelStroke() = 0;
    // Paints one dab; answers whether the pixels changed.
    virtual bool paint(const _Point<float>& relativePoint, const BrushSetting& setting) = 0;

protected:
    _Size<int> m_canvasSize;
    int m_brushMode = BrushModePaint;
};

} // namespace ravx
