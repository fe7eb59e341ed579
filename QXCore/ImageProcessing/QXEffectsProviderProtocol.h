#pragma once

#include "QXCore/ImageProcessing/QXLayerProtocol.h"

#include <QString>

#include <memory>
#include <mutex>

// What the stores use of the effect catalogue: building a filter by its
// catalogue identifier.
class QXEffectsProviderProtocol {
public:
    virtual ~QXEffectsProviderProtocol() = default;

    // A new adjustment layer from the catalogue entry of `identifier` (effects at
    // their defaults, no sublayers) whose parent is `superlayer` (may be none).
    // An identifier the catalogue lacks still gives a plain layer.
    virtual std::shared_ptr<QXLayerProtocol> makeAdjustmentLayerWithIdentifier(
        const QString& identifier, const std::shared_ptr<QXLayerProtocol>& superlayer)
        = 0;

    // The process's one catalogue. The catalogue installs itself when it is
    // made at start-up; tests install a double. None until then.
    static std::shared_ptr<QXEffectsProviderProtocol> sharedEffectsProvider()
    {
        std::lock_guard lock(sharedMutex());
        return sharedSlot();
    }
    static void setSharedEffectsProvider(std::shared_ptr<QXEffectsProviderProtocol> provider)
    {
        std::lock_guard lock(sharedMutex());
        sharedSlot() = std::move(provider);
    }

private:
    static std::mutex& sharedMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::shared_ptr<QXEffectsProviderProtocol>& sharedSlot()
    {
        static std::shared_ptr<QXEffectsProviderProtocol> provider;
        return provider;
    }
};
