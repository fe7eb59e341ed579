#pragma once

class QObject;

// The pipette's magnifier of mode 1006 (the tools area makes it: locator row for this
// protocol). Its delegate is the canvas controller, which adopts QXPipetLensControllerDelegate
// (Classes/Canvas/Pipette: the lens image); the lens finds it through the QObject.
class QXPipetLensControllerProtocol {
public:
    virtual ~QXPipetLensControllerProtocol() = default;
    virtual void setDelegate(QObject* delegate) = 0;
    // Puts the lens back where the pointer is (after the visible region moved).
    virtual void showLens() = 0;
    // Takes the lens away (when the controller is replaced or the mode left).
    virtual void hideLens() = 0;
};
