#pragma once

// The effect catalogue: builds filters (adjustment layers with their effects) by catalogue
// identifier from the application's EffectsInfo.plist, and maps slider positions to values.
class QXIPEffectsProvider {
public:
    // Slider position p in -100…100 ↔ value in minVal…maxVal, 0 standing for defVal, along an
    // exponential curve (reverse: value → position). Used for the temperature slider.
    static double nonlinearNormalizeValue(double value, double minVal, double maxVal, double defVal, bool reverse);
    // The same with a straight line on each side of the default (reverse: value → position).
    static double linearNormalizeValue(double value, double minVal, double maxVal, double defVal, bool reverse);
};
