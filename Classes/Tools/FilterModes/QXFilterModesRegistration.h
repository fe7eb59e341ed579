#pragma once

// The filters' on-canvas modes give the option-bar factory their bar builders, the canvas its
// controls (locator rows) and the panel factory the vignette and sun-rays panels. Runs once.
namespace qxfiltermodes {
void registerFilterModeClasses();
}
