#pragma once

#include "Classes/Canvas/ImageView/Layers/QXAbstractImageLayer.h"

// An image layer that announces every change of its running animations.
class QXTiledLayer : public QXAbstractImageLayer {
public:
    void addAnimation(const std::shared_ptr<QXBasicAnimation>& animation, const QString& key) override
    {
        QXAbstractImageLayer::addAnimation(animation, key);
        if (animationKeysObserver)
            animationKeysObserver();
    }
    // Called after an animation was added ("animationKeys" changed).
    std::function<void()> animationKeysObserver;
};
