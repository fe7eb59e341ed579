#pragma once

class QXPresetCellController;

// The preset panel, as a cell tells it of the user's actions. Every method is optional.
class QXPresetCellControllerDelegate {
public:
    virtual ~QXPresetCellControllerDelegate() = default;
    // The user confirmed "Update with Current Settings".
    virtual void presetCellUpdateClicked(QXPresetCellController*) { }
    virtual void presetCellFavoriteDidClick(QXPresetCellController*, bool) { }
    // `amount` 0…1 as the slider gives it; `lastChange` for the change that ends a drag.
    virtual void presetCellOpacityDidChange(QXPresetCellController*, double, bool) { }
    // A plain click on the cell (or on the more button of a preset the user may not change).
    virtual void presetCellDidClick(QXPresetCellController*) { }
};
