#pragma once

#include <functional>

class QXRavxProcessor;

// Runs `changes` and posts the state changes they make to `processor` as one
// "kQXImageProcessorStateDidChange": the last change's info when all are of one kind (one
// effect's parameters), each distinct one otherwise; at once when any change asked for that
// (kQXProcessingSyncNotifyKey), else coalesced as usual. So a control that writes several
// parameters per step asks for one preview, not one per parameter. Groups are made on the
// main thread; changes from other threads meanwhile post as usual; a nested group joins the
// outer one.
void performAsOneStateChange(QXRavxProcessor& processor, const std::function<void()>& changes);
