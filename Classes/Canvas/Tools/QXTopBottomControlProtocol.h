#pragma once

class QWidget;
class QXActiveFilterModel;
class QXImageOrientationModel;
class QXUIReactionProtocol;

// The top/bottom toning control of modes 1002 and 1005 (the tools area makes it: locator row for
// this protocol). It reads rotation, shifts and blend from the active filter model's effect.
// `view()` is what the canvas adds; `controlView()` what it removes (one view or its child).
class QXTopBottomControlProtocol {
public:
    virtual ~QXTopBottomControlProtocol() = default;
    virtual QWidget* view() = 0;
    virtual QWidget* controlView() = 0;
    // The active filter model its view model refers to (null before the first).
    virtual QXActiveFilterModel* activeFilterModel() const = 0;
    // A new view model over these.
    virtual void setViewModel(QXActiveFilterModel* model, QXUIReactionProtocol* reaction,
                              QXImageOrientationModel* orientation)
        = 0;
};
