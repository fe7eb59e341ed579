#pragma once

#include <memory>

class QXPreset;
class QXRavxProcessor;

// Installs a library preset's layers on a batch processor's active layer, synchronously
// and without history: the filters of the preset-layer dictionary are built from the
// effect catalogue with their stored parameter values.
namespace qxbatchpreset {

// False when the processor has no active layer or the preset no layers.
bool installBatchLayersCreatedWithPreset(const QXPreset& preset, QXRavxProcessor& processor);

} // namespace qxbatchpreset
