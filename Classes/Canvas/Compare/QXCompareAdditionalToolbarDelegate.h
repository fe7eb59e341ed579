#pragma once

// Told which split style the compare toolbar's buttons chose, with the chosen button's pushed state.
class QXCompareAdditionalToolbarDelegate {
public:
    virtual ~QXCompareAdditionalToolbarDelegate() = default;
    virtual void curtainModeDidClick(bool pushed) { }
    virtual void verticalModeDidClick(bool pushed) { }
};
