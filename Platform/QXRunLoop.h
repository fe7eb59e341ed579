#pragma once

#include <functional>

// "The next pass of the main run loop": blocks that run once when the main
// event loop next turns, held back while a mouse drag or menu is tracked.
namespace qxrunloop {

// Main thread or any thread; the block runs on the main thread.
void performOnNextPass(std::function<void()> block);
// Set by the UI layer while a drag or menu is in progress; lowering it lets
// held-back blocks run on the next pass.
void setTracking(bool tracking);
bool isTracking();

} // namespace qxrunloop
