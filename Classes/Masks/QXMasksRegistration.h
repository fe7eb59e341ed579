#pragma once

// Gives the class registry the mask tools' bars (modes 1, 9 and 10) and on-canvas controls,
// the settings their brush cursor, and the filter rows their mask tool menu. Called once at start.
namespace qxmasks {

void registerMaskClasses();

} // namespace qxmasks
