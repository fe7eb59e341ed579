#pragma once

// Registers the special panels with the effect-panel factory, by effect identifier. The
// application calls it once at start; the factory's own library never links this one.
namespace qxspecialpanels {
void registerSpecialPanels();
}
