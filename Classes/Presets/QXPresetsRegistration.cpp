#include "Classes/Presets/QXPresetsRegistration.h"

#include "Classes/Document/QXDocument.h"
#include "Classes/Presets/QXPresetHelpers.h"
#include "QXCore/Services/Presets/QXPreset.h"

#include <mutex>

void qxpresets::registerPresetClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The document registered the step already; the apply runs without one of its own.
        QXDocument::setPresetInstaller([](const std::shared_ptr<QXPreset>& preset,
                                          const std::shared_ptr<QXRavxProcessor>& processor, std::function<void()> done) {
            QXPresetHelpers::installLayersCreatedWithPreset(
                preset, processor, [done](bool) {
                    if (done)
                        done();
                },
                false);
        });
    });
}
