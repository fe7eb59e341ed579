#pragma once

// Slider positions and parameter values, for the sliders whose scale is not a straight line.
namespace qxvalues {

// Slider position p in -100…100 ↔ value in minVal…maxVal, 0 standing for defVal, along an
// exponential curve (reverse: value → position). Used for the temperature slider.
double nonlinearNormalizeValue(double value, double minVal, double maxVal, double defVal, bool reverse);
// The same with a straight line on each side of the default (reverse: value → position).
double linearNormalizeValue(double value, double minVal, double maxVal, double defVal, bool reverse);

} // namespace qxvalues
