#pragma once

#include <QSizeF>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class QXRavxProcessor;
struct QXIPProcessParams;
namespace ravx::render {
class PlanarImage;
}

// The composite below the layer the presets go to, at one thumbnail size, shared by a refresh's
// renderers (copies of one state): the first render at that size makes it as it renders the whole
// stack, and every other renderer starts from it, rendering only that layer and the ones above.
class QXThumbnailBase {
public:
    explicit QXThumbnailBase(QSizeF fitSize)
        : m_fitSize(fitSize)
    {
    }
    QSizeF fitSize() const { return m_fitSize; }

    // Before a render of `params` on `processor`'s active layer. True for the first caller,
    // which renders in full and must call made() after; any other caller waits for that and
    // has the base handed to `processor` (which renders in full when none was made).
    bool prepare(QXRavxProcessor& processor, const QXIPProcessParams& params);
    // The maker's render is over: its processor's kept composite is the base (none without it).
    void made(QXRavxProcessor* maker, const QXIPProcessParams& params);
    // No base will come: whoever waits renders in full.
    void abandon();
    // The base once made (null before, or when none could be kept).
    std::shared_ptr<const ravx::render::PlanarImage> composite() const;

private:
    void publish(std::shared_ptr<const ravx::render::PlanarImage> composite);

    const QSizeF m_fitSize;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    enum class State { Unclaimed, Making, Ready } m_state = State::Unclaimed;
    std::shared_ptr<const ravx::render::PlanarImage> m_composite;
    // The processors that have it: the maker and those it was handed to.
    std::vector<const QXRavxProcessor*> m_holders;
};
