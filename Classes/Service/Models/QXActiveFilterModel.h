#pragma once

#include <memory>

class QXIPEffect;

// The filter whose on-canvas control is open (toning, adjustable gradient), held for
// its document by the app state; the filter panel sets it.
class QXActiveFilterModel {
public:
    virtual ~QXActiveFilterModel() = default;

    std::shared_ptr<QXIPEffect> topBottomEffect() const { return m_topBottomEffect.lock(); }
    void setTopBottomEffect(const std::shared_ptr<QXIPEffect>& effect) { m_topBottomEffect = effect; }

private:
    std::weak_ptr<QXIPEffect> m_topBottomEffect;
};
