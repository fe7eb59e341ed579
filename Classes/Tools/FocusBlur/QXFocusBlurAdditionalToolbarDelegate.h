#pragma once

// What the focus-blur toolbar tells its owner: the focus-area button's and the apply button's
// pushed state after a click.
class QXFocusBlurAdditionalToolbarDelegate {
public:
    virtual ~QXFocusBlurAdditionalToolbarDelegate() = default;
    virtual void focusButtonDidClick(bool pushed) = 0;
    virtual void applyButtonDidClick(bool pushed) = 0;
};
