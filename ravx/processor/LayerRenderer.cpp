#include "ravx/processor/LayerRenderer.h"

#include "ravx/render/ClippingOverlay.h"

#include "ravx/effects/EffectParametersContext.h"
#include "ravx/processor/AdjustmentLayer.h"
#include "ravx/processor/ImageLayer.h"
#include "ravx/render/BlendMode.h"
#include "ravx/render/ClippingOverlay.h"
#include "ravx/render/Hasher.h"
#include "ravx/render/KernelSupport.h"
#include "ravx/render/ParallelFor.h"
#include "ravx/render/Sampler.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace ravx {

using namespace render;

std::vector<LayerNode> buildLayerTree(const std::vector<std::shared_ptr<BaseLayer>>& layers)
{
    std::vector<LayerNode> roots;
    // Path of open nodes: (level, node); a node's parent is the nearest open node of a lower level.
    std::vector<std::pair<unsigned long, std::vector<LayerNode>*>> path;
    for (const auto& layer : layers) {
        if (!layer)
            continue;
        const unsigned long level = layer->level();
        while (!path.empty() && path.back().first >= level)
            path.pop_back();
        std::vector<LayerNode>* siblings = path.empty() ? &roots : path.back().second;
        siblings->push_back({ layer, {} });
        path.emplace_back(level, &siblings->back().children);
    }
    return roots;
}

namespace {

struct EffectStep {
    const EffectDescriptor* descriptor = nullptr;
    PreparedEffect prepared;
    int margin = 0;
};

struct Stage {
    enum Type { Black, Source, Cached, Points, Tile, Blend } type = Black;
    int out = -1, in = -1, base = -1, coverage = -1;
    const BaseLayer* layer = nullptr;
    // Source
    ImageLayer* image = nullptr;
    Placement placement;
    bool withCoverage = true; // its fourth plane, the coverage, is read by a blend
    // Cached
    std::shared_ptr<const PlanarImage> cached;
    // Points / Tile (a point run may read a kept composite, `cached`, instead of `in`), and a
    // Source's point run over what it samples, run with it
    std::vector<EffectStep> effects;
    // Blend
    BlendModeType mode = BlendModeNormal;
    float opacity = 1;
    float effectAmount = 1;
    LayerMask* mask = nullptr;
};

struct Boundary {
    int buffer = -1;
    uint64_t hash = 0;
};

struct Program {
    std::vector<Stage> stages;
    std::vector<int> planes;
    int final = -1;
    std::vector<Boundary> boundaries; // composite below top-level layer k, k >= 1
    // Composite below filter i of the bottom image layer (its image for i = 0), when the layer
    // shows its filtered image as it is; `keepInner` is the one to store, -1 for none.
    std::vector<Boundary> inner;
    uint64_t innerEnd = 0; // the same chain past the last filter: tells a change of that one
    int keepInner = -1;
    // Top-level adjustment layer k's own result, before the blend that shows it with its
    // opacity, amount, mask and mode (buffer -1 where it has no such blend): a change of those
    // alone blends the kept result again. `keepContent` is the one to store, -1 for none.
    std::vector<Boundary> contents;
    int keepContent = -1;
    std::vector<std::pair<const BaseLayer*, int>> firstStage;

    int newBuffer(int n)
    {
        planes.push_back(n);
        return int(planes.size()) - 1;
    }
};

uint64_t nodeHash(const LayerNode& n)
{
    Hasher h;
    h.add(n.layer->stateHash());
    h.add(n.children.size());
    for (const auto& c : n.children)
        h.add(nodeHash(c));
    return h.value();
}

uint64_t jobHash(const RenderJob& job)
{
    Hasher h;
    const auto& m = job.mapping;
    h.add(m.scale).add(m.roiX).add(m.roiY).add(m.hasCrop).add(m.cropToCanvas).add(m.canvasSize).add(m.cropSize);
    h.add(m.domain).add(job.orientation).add(job.quickPreview).add(job.lowResolution);
    return h.value();
}

// What a top-level adjustment layer's own result depends on besides the composite below it:
// not its opacity, effects amount, mask or blend mode, which its blend applies.
uint64_t contentHash(uint64_t below, const LayerNode& n)
{
    Hasher h;
    h.add(below).add(uint64_t(0x636f6e74656e74)).add(int(n.layer->kind())).add(n.layer->isEnabled());
    if (n.layer->kind() != LayerKindImage)
        for (const auto& e : static_cast<const AdjustmentLayer*>(n.layer.get())->effects())
            h.add(e ? e->stateHash() : uint64_t(0));
    h.add(n.children.size());
    for (const auto& c : n.children)
        h.add(nodeHash(c));
    return h.value();
}

class Compiler {
public:
    Compiler(Program& program, const RenderJob& job, LayerRenderer* renderer = nullptr)
        : p(program), m_job(job), m_renderer(renderer)
    {
        m_prepare.scale = job.mapping.scale;
        m_prepare.canvasSize = job.mapping.canvasSize;
        m_prepare.quickPreview = job.quickPreview;
        m_prepare.isExport = job.isExport;
        m_prepare.mapping = &job.mapping;
    }

    // Compiles top-level layers from `first` on, starting from `start` (-1: black).
    void compile(const std::vector<LayerNode>& tree, size_t first, int start, uint64_t startHash)
    {
        int current = start;
        m_startHash = startHash;
        // Boundary hashes chain: H(k+1) = H(H(k), layer k), so a render resumed from a
        // cached boundary names the boundaries above it as a full render does.
        uint64_t chain = startHash;
        m_tree = &tree;
        // The document's source image: what effects of top-level adjustment layers know.
        for (const auto& top : tree)
            if (top.layer && top.layer->kind() == LayerKindImage) {
                m_documentContext = contextOf(static_cast<ImageLayer*>(top.layer.get()));
                break;
            }
        for (size_t k = first; k < tree.size(); ++k) {
            m_topLevel = k;
            m_belowHash = chain;
            if (k >= 1) {
                if (current < 0)
                    current = black();
                p.boundaries.push_back({ current, chain });
            } else {
                p.boundaries.push_back({ -1, 0 });
            }
            current = node(tree[k], current);
            chain = Hasher().add(chain).add(nodeHash(tree[k])).value();
        }
        p.final = current < 0 ? black() : current;
    }

    // The bottom image layer's filters from `filter` on over `start` (the composite below
    // that filter, of hash `startInner`), then the top-level layers above it; the composites
    // below the filters above it are named as a full compile names them.
    void resumeInner(
        const std::vector<LayerNode>& tree, size_t filter, int start, uint64_t startInner, uint64_t baseHash)
    {
        m_tree = &tree;
        m_topLevel = 0;
        const LayerNode& bottom = tree.front();
        auto* image = static_cast<ImageLayer*>(bottom.layer.get());
        m_documentContext = contextOf(image);
        m_imageContext = m_documentContext;
        int content = start;
        uint64_t below = startInner;
        p.inner.assign(filter, Boundary {});
        for (size_t i = filter; i < bottom.children.size(); ++i) {
            p.inner.push_back({ content, below });
            below = Hasher().add(below).add(nodeHash(bottom.children[i])).value();
            content = node(bottom.children[i], content, 1);
        }
        p.innerEnd = below;
        m_imageContext = nullptr;
        compile(tree, 1, content, Hasher().add(baseHash).add(nodeHash(bottom)).value());
    }

private:
    int black()
    {
        Stage s;
        s.type = Stage::Black;
        s.out = p.newBuffer(3);
        p.stages.push_back(std::move(s));
        return p.stages.back().out;
    }

    int node(const LayerNode& n, int input, int depth = 0)
    {
        BaseLayer* layer = n.layer.get();
        p.firstStage.emplace_back(layer, int(p.stages.size()));
        if (!layer->isEnabled())
            return input;
        LayerMask* mask = nullptr;
        // An empty mask is still a mask: a new or cleared one hides the layer until painted.
        if (layer->hasMask() && layer->isUseMask()) {
            mask = layer->maskStore();
            mask->prepareToSample(m_job.mapping);
        }
        if (layer->kind() == LayerKindImage) {
            auto* image = static_cast<ImageLayer*>(layer);
            Stage src;
            src.type = Stage::Source;
            src.layer = layer;
            src.image = image;
            src.placement = image->placement(m_job.mapping.canvasSize);
            src.out = p.newBuffer(4);
            const int source = src.out;
            p.stages.push_back(std::move(src));
            int content = source;
            // The image layer's own filters (develop, lens) know its image.
            const EffectParametersContext* outer = m_imageContext;
            m_imageContext = contextOf(image);
            // The bottom layer shown as its filters leave it: what lies below each filter can
            // be kept, so that a change of one filter renders from there (resumeInner).
            const bool inner = input < 0 && depth == 0 && m_topLevel == 0 && !mask && layer->opacity() == 1.0f
                && layer->blendMode() == BlendModeNormal && image->transformSettings().transformMode != 1
                && layer->getEffectAmount() == 1.0f;
            uint64_t below = Hasher().add(m_startHash).add(layer->stateHash()).value();
            for (const auto& child : n.children) {
                if (inner) {
                    p.inner.push_back({ content, below });
                    below = Hasher().add(below).add(nodeHash(child)).value();
                }
                content = node(child, content, depth + 1);
            }
            if (inner)
                p.innerEnd = below;
            m_imageContext = outer;
            // The layer's effects amount fades its own filters back towards its image.
            const float ea = layer->getEffectAmount();
            if (ea != 1.0f && content != source) {
                Stage fade;
                fade.type = Stage::Blend;
                fade.layer = layer;
                fade.base = source;
                fade.in = content;
                fade.effectAmount = ea;
                fade.out = p.newBuffer(3);
                p.stages.push_back(std::move(fade));
                content = p.stages.back().out;
            }
            // The bottom layer covering the canvas in full needs no composite.
            if (input < 0 && !mask && layer->opacity() == 1.0f && layer->blendMode() == BlendModeNormal
                && image->transformSettings().transformMode != 1)
                return content;
            Stage blend;
            blend.type = Stage::Blend;
            blend.layer = layer;
            blend.base = input < 0 ? black() : input;
            blend.in = content;
            blend.coverage = source;
            blend.mode = layer->blendMode();
            blend.opacity = layer->opacity();
            blend.mask = mask;
            blend.out = p.newBuffer(3);
            p.stages.push_back(std::move(blend));
            return p.stages.back().out;
        }
        auto* adjustment = static_cast<AdjustmentLayer*>(layer);
        const int base = input < 0 ? black() : input;
        int content = base;
        std::vector<EffectStep> run;
        auto flush = [&] {
            if (run.empty())
                return;
            Stage s;
            s.type = Stage::Points;
            s.layer = layer;
            s.in = content;
            s.effects = std::move(run);
            run.clear();
            s.out = p.newBuffer(3);
            content = s.out;
            p.stages.push_back(std::move(s));
        };
        const auto& effects = adjustment->effects();
        for (size_t index = 0; index < effects.size(); ++index) {
            const auto& effect = effects[index];
            if (!effect || effect->isIdentity())
                continue;
            const EffectDescriptor& d = effect->descriptor();
            PrepareContext context = m_prepare;
            // An effect given no context of its own knows the image it works on.
            context.parameters = effect->getParametersContext() ? effect->getParametersContext().get()
                                                                : (m_imageContext ? m_imageContext : m_documentContext);
            EffectStep step;
            step.descriptor = &d;
            if (d.kind == EffectKind::Global && d.analyse && m_renderer && m_tree)
                // A filter's global effect sees the image below its top-level layer.
                step.prepared = m_renderer->analyseGlobal(
                    *m_tree, m_topLevel,
                    depth == 0 ? std::vector<std::shared_ptr<Effect>>(effects.begin(), effects.begin() + ptrdiff_t(index))
                               : std::vector<std::shared_ptr<Effect>> {},
                    effect, m_job, context);
            else
                step.prepared = d.prepare ? d.prepare(effect->parameters(), context) : nullptr;
            if (d.tileKernel) {
                flush();
                step.margin = d.margin ? std::max(0, d.margin(step.prepared.get())) : 0;
                Stage s;
                s.type = Stage::Tile;
                s.layer = layer;
                s.in = content;
                s.effects.push_back(std::move(step));
                s.out = p.newBuffer(3);
                content = s.out;
                p.stages.push_back(std::move(s));
            } else if (d.pointKernel) {
                run.push_back(std::move(step));
            }
        }
        flush();
        for (const auto& child : n.children)
            content = node(child, content, depth + 1);
        if (content == base)
            return base;
        const float ea = layer->getEffectAmount();
        if (!mask && layer->opacity() == 1.0f && ea == 1.0f && layer->blendMode() == BlendModeNormal)
            return content;
        if (depth == 0 && m_topLevel >= 1 && input >= 0) {
            if (p.contents.size() <= m_topLevel)
                p.contents.resize(m_topLevel + 1);
            p.contents[m_topLevel] = { content, contentHash(m_belowHash, n) };
        }
        Stage blend;
        blend.type = Stage::Blend;
        blend.layer = layer;
        blend.base = base;
        blend.in = content;
        blend.mode = layer->blendMode();
        blend.opacity = layer->opacity();
        blend.effectAmount = ea;
        blend.mask = mask;
        blend.out = p.newBuffer(3);
        p.stages.push_back(std::move(blend));
        return p.stages.back().out;
    }

    Program& p;
    const RenderJob& m_job;
    LayerRenderer* m_renderer;
    const std::vector<LayerNode>* m_tree = nullptr;
    size_t m_topLevel = 0;
    uint64_t m_startHash = 0;
    uint64_t m_belowHash = 0; // the composite below the top-level layer being compiled
    PrepareContext m_prepare;

    const EffectParametersContext* contextOf(ImageLayer* image)
    {
        if (!image->getSourceImage())
            return nullptr;
        m_contexts.push_back(std::make_shared<EffectParametersContext>(image->getSourceImage()));
        return m_contexts.back().get();
    }
    // Alive while the effects are prepared, which is all they are used for.
    std::vector<std::shared_ptr<EffectParametersContext>> m_contexts;
    const EffectParametersContext* m_documentContext = nullptr;
    const EffectParametersContext* m_imageContext = nullptr;
};

// Buffers whose pixels are stored as composites, which must keep them.
std::vector<bool> storedBuffers(const Program& p, bool keepBoundaries)
{
    std::vector<bool> pinned(p.planes.size(), false);
    if (keepBoundaries) {
        for (const Boundary& b : p.boundaries)
            if (b.buffer >= 0)
                pinned[size_t(b.buffer)] = true;
        if (p.keepInner >= 0 && p.inner[size_t(p.keepInner)].buffer >= 0)
            pinned[size_t(p.inner[size_t(p.keepInner)].buffer)] = true;
        if (p.keepContent >= 0 && p.contents[size_t(p.keepContent)].buffer >= 0)
            pinned[size_t(p.contents[size_t(p.keepContent)].buffer)] = true;
    }
    return pinned;
}

// A point run whose input nobody else reads works on that buffer in place.
void runPointsInPlace(Program& p, bool keepBoundaries)
{
    std::vector<int> readers(p.planes.size(), 0);
    for (const Stage& s : p.stages)
        for (int b : { s.in, s.base, s.coverage })
            if (b >= 0)
                ++readers[size_t(b)];
    std::vector<bool> pinned = storedBuffers(p, keepBoundaries);
    for (size_t i = 0; i < p.stages.size(); ++i) {
        Stage& s = p.stages[i];
        if (s.type != Stage::Points || readers[size_t(s.in)] != 1 || pinned[size_t(s.in)])
            continue;
        const int from = s.out, to = s.in;
        for (size_t j = i; j < p.stages.size(); ++j) {
            Stage& t = p.stages[j];
            for (int* b : { &t.out, &t.in, &t.base, &t.coverage })
                if (*b == from)
                    *b = to;
        }
        for (Boundary& b : p.boundaries)
            if (b.buffer == from)
                b.buffer = to;
        for (Boundary& b : p.inner)
            if (b.buffer == from)
                b.buffer = to;
        for (Boundary& b : p.contents)
            if (b.buffer == from)
                b.buffer = to;
        if (p.final == from)
            p.final = to;
        pinned[size_t(to)] = pinned[size_t(from)];
        readers[size_t(to)] = readers[size_t(from)];
    }
}

// A point run followed at once by another that reads what it wrote, when nothing else reads
// or stores that in between, runs with it as one pass over each row (the filters of a stack,
// light then colour then white balance, each keep a row in the first-level cache instead of
// going over the whole tile); a point run over a kept composite reads the composite instead
// of a copy of it. Done once the program is final: the boundaries it leaves without a buffer
// of their own are no longer looked up.
void fusePointRuns(Program& p, bool keepBoundaries)
{
    const std::vector<bool> pinned = storedBuffers(p, keepBoundaries);
    for (size_t i = 0; i + 1 < p.stages.size();) {
        Stage& s = p.stages[i];
        const Stage& next = p.stages[i + 1];
        const int between = s.out;
        // A kept composite followed by a point run: the run reads the composite itself.
        const bool fromKept = s.type == Stage::Cached && next.type == Stage::Points && !next.cached;
        bool fuse = (fromKept || (s.type == Stage::Points && next.type == Stage::Points && !next.cached))
            && next.in == between && between != p.final && !pinned[size_t(between)];
        // Another reader sees the pixels between the two runs unless the second one
        // overwrites them in place before it reads them.
        for (size_t j = i + 2; fuse && j < p.stages.size() && next.out != between; ++j)
            for (int b : { p.stages[j].in, p.stages[j].base, p.stages[j].coverage })
                fuse = fuse && b != between;
        if (!fuse) {
            ++i;
            continue;
        }
        if (fromKept) {
            p.stages[i + 1].cached = std::move(s.cached);
            p.stages.erase(p.stages.begin() + ptrdiff_t(i));
            continue;
        }
        s.effects.insert(s.effects.end(), next.effects.begin(), next.effects.end());
        s.out = next.out;
        p.stages.erase(p.stages.begin() + ptrdiff_t(i + 1));
    }
}

// A source followed by a point run in place on what it sampled samples and runs the points in
// one pass, a few rows at a time. Done last: the program is final.
void runPointsWithTheirSource(Program& p)
{
    for (size_t i = 0; i + 1 < p.stages.size(); ++i) {
        Stage& s = p.stages[i];
        const Stage& next = p.stages[i + 1];
        if (s.type != Stage::Source || !s.effects.empty() || next.type != Stage::Points || next.cached
            || next.in != s.out || next.out != s.out)
            continue;
        s.effects = next.effects;
        p.stages.erase(p.stages.begin() + ptrdiff_t(i + 1));
    }
}

// A stage that gives a kept composite; its buffer.
int addCached(Program& p, std::shared_ptr<const PlanarImage> cached)
{
    Stage s;
    s.type = Stage::Cached;
    s.cached = std::move(cached);
    s.out = p.newBuffer(3);
    p.stages.push_back(std::move(s));
    return p.stages.back().out;
}

// A program whose first stage (buffer 0) is a kept composite.
Program startingFrom(std::shared_ptr<const PlanarImage> cached)
{
    Program p;
    addCached(p, std::move(cached));
    return p;
}

// Top-level layer k's blend again: its kept result over the kept composite below it, then
// the layers above it.
Program reblending(const Program& full, size_t k, std::shared_ptr<const PlanarImage> below,
                   std::shared_ptr<const PlanarImage> content, const std::vector<LayerNode>& tree, const RenderJob& job,
                   LayerRenderer* renderer, uint64_t aboveHash)
{
    const Stage* blend = nullptr;
    for (const Stage& s : full.stages)
        if (s.type == Stage::Blend && s.layer == tree[k].layer.get() && s.in == full.contents[k].buffer
            && s.base == full.boundaries[k].buffer)
            blend = &s;
    Program p = startingFrom(std::move(below));
    if (!blend)
        return p;
    Stage again = *blend;
    again.base = 0;
    again.in = addCached(p, std::move(content));
    again.out = p.newBuffer(3);
    p.stages.push_back(std::move(again));
    Compiler(p, job, renderer).compile(tree, k + 1, p.stages.back().out, aboveHash);
    return p;
}

// A program resumed from a kept composite stores the layer result the full one was to keep.
void carryKeptContent(const Program& full, Program& resumed)
{
    const int k = full.keepContent;
    if (k >= 0 && size_t(k) < resumed.contents.size() && resumed.contents[size_t(k)].buffer >= 0
        && resumed.contents[size_t(k)].hash == full.contents[size_t(k)].hash)
        resumed.keepContent = k;
}

// Rectangles each buffer must cover for the final buffer to cover `target`.
std::vector<_Rect<int>> neededRects(const Program& p, const _Rect<int>& target)
{
    std::vector<_Rect<int>> need(p.planes.size());
    need[size_t(p.final)] = target;
    for (auto it = p.stages.rbegin(); it != p.stages.rend(); ++it) {
        const _Rect<int> n = need[size_t(it->out)];
        if (n.isEmpty())
            continue;
        switch (it->type) {
        case Stage::Points: need[size_t(it->in)] = unite(need[size_t(it->in)], n); break;
        case Stage::Tile: {
            const EffectStep& e = it->effects.front();
            const _Rect<int> reads = e.descriptor->inputRect ? e.descriptor->inputRect(e.prepared.get(), n)
                                                             : inflate(n, e.margin);
            need[size_t(it->in)] = unite(need[size_t(it->in)], reads);
            break;
        }
        case Stage::Blend:
            need[size_t(it->base)] = unite(need[size_t(it->base)], n);
            need[size_t(it->in)] = unite(need[size_t(it->in)], n);
            if (it->coverage >= 0)
                need[size_t(it->coverage)] = unite(need[size_t(it->coverage)], n);
            break;
        default: break;
        }
    }
    return need;
}

struct ThreadState {
    std::vector<PlanarImage> buffers; // by slot (bufferSlots)
    PlanarImage scratch[KernelContext::scratchCount];
    std::vector<float> row[4];
};

// Which buffers the program's stages hold at once: a buffer's pixels live from the stage that
// first names it to the last one (to the end for the final one and the stored ones), and
// buffers that never live at the same time share one slot of a thread's memory. Answers the
// slot of each buffer and the number of slots.
std::pair<std::vector<int>, int> bufferSlots(const Program& p, const std::vector<int>& keptToEnd)
{
    const size_t count = p.planes.size();
    constexpr int kNever = -1;
    std::vector<int> first(count, kNever), last(count, kNever);
    for (size_t i = 0; i < p.stages.size(); ++i) {
        const Stage& s = p.stages[i];
        for (int b : { s.out, s.in, s.base, s.coverage })
            if (b >= 0) {
                if (first[size_t(b)] == kNever)
                    first[size_t(b)] = int(i);
                last[size_t(b)] = int(i);
            }
    }
    const int end = int(p.stages.size());
    if (p.final >= 0)
        last[size_t(p.final)] = end;
    for (int b : keptToEnd)
        if (b >= 0)
            last[size_t(b)] = end;
    std::vector<int> slot(count, kNever);
    std::vector<int> freeSlots;
    int slots = 0;
    std::vector<bool> released(count, false);
    for (int i = 0; i < end; ++i) {
        for (size_t b = 0; b < count; ++b)
            if (!released[b] && slot[b] != kNever && last[b] < i) {
                released[b] = true;
                freeSlots.push_back(slot[b]);
            }
        for (size_t b = 0; b < count; ++b)
            if (first[b] == i && slot[b] == kNever) {
                if (freeSlots.empty()) {
                    slot[b] = slots++;
                } else {
                    slot[b] = freeSlots.back();
                    freeSlots.pop_back();
                }
            }
    }
    for (size_t b = 0; b < count; ++b)
        if (slot[b] == kNever)
            slot[b] = slots++; // named by no stage (never rendered): a slot of its own
    return { std::move(slot), slots };
}

// The thread's buffers of a program, by the program's buffer numbers.
struct Buffers {
    std::vector<PlanarImage>& slots;
    const std::vector<int>& slotOf;
    PlanarImage& operator[](int buffer) const { return slots[size_t(slotOf[size_t(buffer)])]; }
};

void runBlend(const Stage& s, const Buffers& bufs, PlanarImage& out, const _Rect<int>& a,
              const DomainMapping& mapping, ThreadState& ts)
{
    const PlanarImage& base = bufs[s.base];
    const PlanarImage& top = bufs[s.in];
    const PlanarImage* coverage = s.coverage >= 0 ? &bufs[s.coverage] : nullptr;
    PlanarImage& maskPlane = ts.scratch[0];
    if (s.mask) {
        maskPlane.reset(a, 1);
        s.mask->sample(mapping, maskPlane.row(0, a.y), maskPlane.stride(), a);
    }
    const bool weighted = s.mask || coverage;
    const bool amount = s.effectAmount != 1.0f;
    for (auto& r : ts.row)
        r.resize(size_t(a.width));
    for (int y = a.y; y < a.bottom(); ++y) {
        BlendRow row;
        for (int c = 0; c < 3; ++c) {
            row.base[c] = base.at(c, a.x, y);
            row.top[c] = top.at(c, a.x, y);
            row.out[c] = out.at(c, a.x, y);
        }
        if (amount) {
            const float k = s.effectAmount;
            for (int c = 0; c < 3; ++c) {
                float* __restrict t = ts.row[c].data();
                const float* __restrict b = row.base[c];
                const float* __restrict f = row.top[c];
                for (int x = 0; x < a.width; ++x)
                    t[x] = b[x] + (f[x] - b[x]) * k;
                row.top[c] = t;
            }
        }
        row.n = a.width;
        row.opacity = s.opacity;
        row.weight = nullptr;
        if (weighted) {
            float* __restrict w = ts.row[3].data();
            const float o = s.opacity;
            for (int x = 0; x < a.width; ++x)
                w[x] = o;
            if (s.mask) {
                const float* __restrict m = maskPlane.row(0, y);
                for (int x = 0; x < a.width; ++x)
                    w[x] *= m[x];
            }
            if (coverage) {
                const float* __restrict cv = coverage->at(3, a.x, y);
                for (int x = 0; x < a.width; ++x)
                    w[x] *= cv[x];
            }
            row.weight = w;
        }
        blendRow(s.mode, row);
    }
}

void runStage(const Stage& s, const Buffers& bufs, const std::vector<_Rect<int>>& need,
              const RenderJob& job, ThreadState& ts)
{
    const _Rect<int> n = need[size_t(s.out)];
    const _Rect<int> a = intersect(n, job.mapping.domain);
    PlanarImage& out = bufs[s.out];
    const int planes = s.type == Stage::Source && s.withCoverage ? 4 : 3;
    if (a.isEmpty()) {
        out.reset(n, planes);
        for (int c = 0; c < planes; ++c)
            std::fill(out.plane(c), out.plane(c) + out.stride() * n.height, 0.0f);
        return;
    }
    KernelContext context;
    context.mapping = &job.mapping;
    context.quickPreview = job.quickPreview;
    context.scratch = ts.scratch;
    switch (s.type) {
    case Stage::Black:
        out.reset(n, 3);
        for (int c = 0; c < 3; ++c)
            for (int y = a.y; y < a.bottom(); ++y)
                std::fill(out.at(c, a.x, y), out.at(c, a.x, y) + a.width, 0.0f);
        break;
    case Stage::Source: {
        out.reset(n, planes);
        const int bias = job.lowResolution ? 1 : 0;
        if (s.effects.empty()) {
            sampleImage(s.image->pyramid(), s.placement, job.mapping, out, a, bias);
            break;
        }
        // The point run over the sampled image, a few rows at a time while they are still in
        // the second-level cache, instead of a pass of its own over the whole tile.
        constexpr int kRows = 16;
        for (int y0 = a.y; y0 < a.bottom(); y0 += kRows) {
            const _Rect<int> rows { a.x, y0, a.width, std::min(kRows, a.bottom() - y0) };
            sampleImage(s.image->pyramid(), s.placement, job.mapping, out, rows, bias);
            for (int y = rows.y; y < rows.bottom(); ++y) {
                const PointRow row { out.at(0, a.x, y), out.at(1, a.x, y), out.at(2, a.x, y), a.width, a.x, y };
                for (const auto& e : s.effects)
                    e.descriptor->pointKernel(e.prepared.get(), row, context);
            }
        }
        break;
    }
    case Stage::Cached:
        out.reset(n, 3);
        out.copyFrom(*s.cached, a);
        break;
    case Stage::Points: {
        // A run over a kept composite reads it where it lies (no copy of it first) when it
        // covers this tile's pixels; otherwise it copies what there is, as the composite's own
        // stage does, and works on that.
        const PlanarImage* kept = s.cached && contains(s.cached->rect(), a) ? s.cached.get() : nullptr;
        bool inPlace = s.in == s.out;
        if (s.cached) {
            out.reset(n, 3);
            if (!kept)
                out.copyFrom(*s.cached, a);
            inPlace = !kept;
        } else if (!inPlace) {
            out.reset(n, 3);
        }
        const PlanarImage& in = kept ? *kept : (inPlace ? out : bufs[s.in]);
        for (int y = a.y; y < a.bottom(); ++y) {
            PointRow row { out.at(0, a.x, y), out.at(1, a.x, y), out.at(2, a.x, y), a.width, a.x, y };
            if (!inPlace)
                for (int c = 0; c < 3; ++c)
                    std::memcpy(out.at(c, a.x, y), in.at(c, a.x, y), size_t(a.width) * sizeof(float));
            for (const auto& e : s.effects)
                e.descriptor->pointKernel(e.prepared.get(), row, context);
        }
        break;
    }
    case Stage::Tile: {
        const PlanarImage& in = bufs[s.in];
        const EffectStep& e = s.effects.front();
        // The kernel writes the part inside the domain; the rest is its edges repeated. The
        // memory is sized for all of it first, so the part grows in place.
        out.reset(n, 3);
        if (a != n)
            out.reset(a, 3);
        e.descriptor->tileKernel(e.prepared.get(), in, out, context);
        out.growTo(n);
        break;
    }
    case Stage::Blend:
        out.reset(n, 3);
        runBlend(s, bufs, out, a, job.mapping, ts);
        break;
    }
    out.replicateEdges(a);
}

// The part of `buffer` that this tile writes into a stored composite: its own tile,
// stretched to the edge of the stored rectangle where the tile touches the output edge.
_Rect<int> ownedRect(const _Rect<int>& tile, const _Rect<int>& output, const _Rect<int>& stored)
{
    const int l = tile.x == output.x ? stored.x : tile.x;
    const int t = tile.y == output.y ? stored.y : tile.y;
    const int r = tile.right() == output.right() ? stored.right() : tile.right();
    const int b = tile.bottom() == output.bottom() ? stored.bottom() : tile.bottom();
    return intersect({ l, t, r - l, b - t }, stored);
}

// Each pixel of `area` of the final planes as the screen shows it, to put(x, y, pixel): clipping
// judged on the image, then the shown mask's red tint where it holds.
template <typename Put>
void forEachOverlaid(const PlanarImage& final, const _Rect<int>& area, const render::ClippingOverlay& clipping,
                     const PlanarImage* showMask, const Put& put)
{
    for (int y = area.y; y < area.bottom(); ++y) {
        const float* r = final.at(0, area.x, y);
        const float* g = final.at(1, area.x, y);
        const float* b = final.at(2, area.x, y);
        const float* m = showMask ? showMask->at(0, area.x, y) : nullptr;
        for (int x = 0; x < area.width; ++x) {
            PixelRGB<float> px = clipping.apply({ r[x], g[x], b[x] });
            if (m) {
                const float k = 0.5f * m[x];
                px = { px.r + (1.0f - px.r) * k, px.g * (1 - k), px.b * (1 - k) };
            }
            put(area.x + x, y, px);
        }
    }
}

// `origin`: the output pixel at the target's top left.
void writeOutput(const PlanarImage& final, const _Rect<int>& area, const RenderJob& job, const PlanarImage* showMask,
                 RGBImageData& target, _Point<int> origin)
{
    const RenderOverlays& o = job.overlays;
    const render::ClippingOverlay clipping { o.hotPixels, o.coldPixels, o.pixelsType };
    if (!showMask && !clipping.isActive()) {
        for (int y = area.y; y < area.bottom(); ++y)
            kernels::interleaveRgb(final.at(0, area.x, y), final.at(1, area.x, y), final.at(2, area.x, y),
                                   &(target.row(y - origin.y) + (area.x - origin.x))->r, area.width);
        return;
    }
    forEachOverlaid(final, area, clipping, showMask, [&](int x, int y, const PixelRGB<float>& px) {
        target.row(y - origin.y)[x - origin.x] = px;
    });
}

// The same into a target of three planes over the output pixels it covers: each plane's rows
// copied as they are.
void writeOutput(const PlanarImage& final, const _Rect<int>& area, const RenderJob& job, const PlanarImage* showMask,
                 PlanarImage& target)
{
    const RenderOverlays& o = job.overlays;
    const render::ClippingOverlay clipping { o.hotPixels, o.coldPixels, o.pixelsType };
    if (!showMask && !clipping.isActive()) {
        target.copyFrom(final, area);
        return;
    }
    forEachOverlaid(final, area, clipping, showMask, [&](int x, int y, const PixelRGB<float>& px) {
        *target.at(0, x, y) = px.r;
        *target.at(1, x, y) = px.g;
        *target.at(2, x, y) = px.b;
    });
}

// Tiles grow with the margins, so that overlap stays small; among the sizes up to twice that
// whose tile with its margins stays within 800 pixels a side (a thread's buffers), the one
// whose rounds of tiles over the threads cost least: a preview of 35 tiles on eight threads
// waits for a fifth round, one of 24 slightly larger tiles for three. The size follows the
// whole output, not the part rendered, so that a region renders on the same tiles; and it is
// reckoned for a fixed number of threads, not this machine's, because neighbourhood sums that
// start at other tile edges round differently: every machine renders the same pixels.
constexpr int64_t kTilingThreads = 16;

int tileSizeFor(const Program& p, int base, const _Size<int>& output)
{
    int margin = 0;
    for (const auto& s : p.stages)
        if (s.type == Stage::Tile)
            margin += s.effects.front().margin;
    const int size = std::min(std::max(base, ((margin * 4 + 63) / 64) * 64), 1024);
    if (output.isEmpty())
        return size;
    const auto cost = [&](int t) {
        const int64_t count = int64_t((output.width + t - 1) / t) * ((output.height + t - 1) / t);
        const int64_t side = t + 2 * int64_t(margin);
        return (count + kTilingThreads - 1) / kTilingThreads * side * side;
    };
    int best = size;
    for (int t = size + 32; t <= std::min(2 * size, 1024) && t + 2 * margin <= 800; t += 32)
        if (cost(t) < cost(best))
            best = t;
    return best;
}

} // namespace

PreparedEffect LayerRenderer::analyseGlobal(const std::vector<LayerNode>& tree, size_t topLevel,
                                           const std::vector<std::shared_ptr<Effect>>& beforeEffects,
                                           const std::shared_ptr<Effect>& effect, const RenderJob& job,
                                           const PrepareContext& context)
{
    // The input of the effect: the layers below its top-level layer and, for an effect of
    // that layer itself, the effects before it; seen whole at a small size, so that every
    // region and scale of the document gets the same statistics.
    if (!effect)
        return nullptr;
    Hasher key;
    for (size_t k = 0; k < topLevel && k < tree.size(); ++k)
        key.add(nodeHash(tree[k]));
    auto before = std::make_shared<AdjustmentLayer>();
    for (const auto& e : beforeEffects) {
        before->addEffect(e);
        key.add(e->stateHash());
    }
    key.add(effect->stateHash()).add(job.mapping.canvasSize).add(job.mapping.cropSize).add(job.mapping.hasCrop);
    key.add(job.mapping.cropToCanvas).add(job.orientation).add(context.scale);
    const uint64_t hash = key.value();
    // An export or a render told to use no cache analyses afresh and keeps nothing, as it
    // does with the composites.
    const bool caching = job.useCache && !job.isExport;
    if (caching) {
        std::lock_guard lock(m_analysisMutex);
        if (auto it = m_analyses.find(hash); it != m_analyses.end())
            return it->second;
    }
    std::vector<LayerNode> below(tree.begin(), tree.begin() + ptrdiff_t(std::min(topLevel, tree.size())));
    below.push_back({ before, {} });
    RenderJob small;
    const _Rect<float> whole { 0, 0, float(job.mapping.cropSize.width), float(job.mapping.cropSize.height) };
    small.outputSize = fittedOutputSize(whole, { 256, 256 });
    small.mapping = job.mapping;
    small.mapping.roiX = 0;
    small.mapping.roiY = 0;
    small.mapping.scale = std::min(float(small.outputSize.width) / std::max(1.0f, whole.width),
                                   float(small.outputSize.height) / std::max(1.0f, whole.height));
    small.mapping.domain = { 0, 0, small.outputSize.width, small.outputSize.height };
    small.orientation = job.orientation;
    small.useCache = false;
    small.adaptiveTiles = false;
    small.tileSize = 1 << 20;
    RGBImageData input;
    LayerRenderer nested;
    if (small.outputSize.isEmpty() || !nested.render(below, small, input))
        return nullptr;
    PreparedEffect prepared = effect->descriptor().analyse(effect->parameters(), context, input);
    if (!caching)
        return prepared;
    std::lock_guard lock(m_analysisMutex);
    if (m_analyses.size() > 32)
        m_analyses.clear();
    m_analyses[hash] = prepared;
    return prepared;
}

uint64_t LayerRenderer::compositeHashBelow(const std::vector<LayerNode>& tree, const RenderJob& job, size_t topLevel)
{
    // As compile() chains them from the job's hash.
    uint64_t chain = jobHash(job);
    for (size_t k = 0; k < topLevel && k < tree.size(); ++k)
        chain = Hasher().add(chain).add(nodeHash(tree[k])).value();
    return chain;
}

int LayerRenderer::marginAbove(const std::vector<LayerNode>& tree, const BaseLayer* layer, const RenderJob& job)
{
    Program p;
    Compiler(p, job, this).compile(tree, 0, -1, 0);
    int first = -1;
    for (const auto& [l, index] : p.firstStage)
        if (l == layer) {
            first = index;
            break;
        }
    if (first < 0)
        return 0;
    int margin = 0;
    for (size_t i = size_t(first); i < p.stages.size(); ++i)
        if (p.stages[i].type == Stage::Tile)
            margin += p.stages[i].effects.front().margin;
    return margin;
}

_Rect<int> LayerRenderer::reachAbove(const std::vector<LayerNode>& tree, const BaseLayer* layer, const RenderJob& jobIn,
                                     const _Rect<int>& changed)
{
    RenderJob job = jobIn;
    job.mapping.domain = unite(job.mapping.domain, { 0, 0, job.outputSize.width, job.outputSize.height });
    Program p;
    Compiler(p, job, this).compile(tree, 0, -1, 0);
    int first = -1;
    for (const auto& [l, index] : p.firstStage)
        if (l == layer) {
            first = index;
            break;
        }
    if (first < 0)
        return changed;
    // What changed in each buffer, followed through the stages: every stage of the layer
    // (and the first one compiled for it, should the layer itself compile to nothing)
    // changes inside `changed`, and each stage carries what changed in its inputs on, moved
    // by warps and spread by margins.
    std::vector<_Rect<int>> dirty(p.planes.size());
    for (size_t i = 0; i < p.stages.size(); ++i) {
        const Stage& s = p.stages[i];
        _Rect<int> d = s.layer == layer || int(i) == first ? changed : _Rect<int> {};
        for (int b : { s.in, s.base, s.coverage }) {
            if (b < 0 || dirty[size_t(b)].isEmpty())
                continue;
            _Rect<int> from = dirty[size_t(b)];
            if (s.type == Stage::Tile && b == s.in) {
                const EffectStep& e = s.effects.front();
                from = e.descriptor->reachedRect ? e.descriptor->reachedRect(e.prepared.get(), from) : inflate(from, e.margin);
            }
            d = unite(d, from);
        }
        dirty[size_t(s.out)] = unite(dirty[size_t(s.out)], d);
    }
    const _Rect<int> reach = p.final >= 0 ? dirty[size_t(p.final)] : _Rect<int> {};
    return reach.isEmpty() ? changed : reach;
}

namespace {

// Every output pixel is computed, also where the region reaches past the canvas: the domain
// always holds the output.
RenderJob withOutputInDomain(const RenderJob& jobIn)
{
    RenderJob job = jobIn;
    job.mapping.domain = unite(job.mapping.domain, { 0, 0, job.outputSize.width, job.outputSize.height });
    return job;
}

// The output pixels a job renders: its update rectangle, or the whole output.
_Rect<int> renderedRect(const RenderJob& job)
{
    const _Rect<int> whole { 0, 0, job.outputSize.width, job.outputSize.height };
    return job.updateRect.isEmpty() ? whole : intersect(job.updateRect, whole);
}

} // namespace

bool LayerRenderer::render(const std::vector<LayerNode>& tree, const RenderJob& jobIn, RGBImageData& target)
{
    const RenderJob job = withOutputInDomain(jobIn);
    const _Rect<int> output = renderedRect(job);
    const bool band = job.targetIsUpdateRect && !job.updateRect.isEmpty();
    const _Size<int> targetSize = band ? output.size() : job.outputSize;
    const _Point<int> origin = band ? _Point<int> { output.x, output.y } : _Point<int> { 0, 0 };
    // A band is the tiles' union, every pixel written by one of them: it needs no zero fill
    // (the fill was the first touch of the band's fresh pages, before any tile ran).
    if (target.size() != targetSize)
        target = band ? RGBImageData(targetSize, Unfilled, ColorProfileWorking) : RGBImageData(targetSize, ColorProfileWorking);
    return renderTiles(tree, job, output, [&](const PlanarImage& final, const _Rect<int>& tile, const PlanarImage* showMask) {
        writeOutput(final, tile, job, showMask, target, origin);
    });
}

bool LayerRenderer::render(const std::vector<LayerNode>& tree, const RenderJob& jobIn, PlanarImage& target)
{
    const RenderJob job = withOutputInDomain(jobIn);
    const _Rect<int> output = renderedRect(job);
    // Every pixel of it is written by one tile: memory it already has is reused unfilled.
    if (target.rect() != output || target.planes() != 3)
        target.reset(output, 3);
    return renderTiles(tree, job, output, [&](const PlanarImage& final, const _Rect<int>& tile, const PlanarImage* showMask) {
        writeOutput(final, tile, job, showMask, target);
    });
}

bool LayerRenderer::renderTiles(const std::vector<LayerNode>& tree, const RenderJob& job, const _Rect<int>& output,
                                const TileWriter& write)
{
    m_lastTiles = 0;
    m_lastCachedLayers = 0;
    m_lastResumedFilter = -1;
    m_lastReblendedLayer = -1;
    if (output.isEmpty())
        return true;
    const uint64_t baseHash = jobHash(job);
    const bool caching = job.useCache && !job.isExport;

    Program program;
    Compiler(program, job, this).compile(tree, 0, -1, baseHash);
    if (caching) {
        // The composite below the bottom layer's filter that changed since the last render is
        // kept: the next step of the same control renders from there. The chain below each
        // filter (and past the last) equals last time's up to the changed filter.
        std::vector<uint64_t> chain;
        for (const Boundary& b : program.inner)
            chain.push_back(b.hash);
        if (!program.inner.empty())
            chain.push_back(program.innerEnd);
        // Remembered per region and scale: other renders between two steps leave it alone.
        if (m_lastInner.size() > 8 && !m_lastInner.count(baseHash))
            m_lastInner.clear();
        InnerChain& last = m_lastInner[baseHash];
        size_t same = 0;
        while (same < chain.size() && same < last.hashes.size() && chain[same] == last.hashes[same])
            ++same;
        if (same == chain.size())
            program.keepInner = same == last.hashes.size() ? last.kept : -1;
        else // the filter below the first difference changed, or filters were added there
            program.keepInner = int(same) - 1;
        last.kept = program.keepInner;
        last.hashes = std::move(chain);

        // A top-level layer whose own result is as last time while its state is not (its
        // opacity, amount, mask or mode moved) keeps that result: the next step blends it again.
        ContentChain now;
        for (size_t k = 0; k < tree.size(); ++k) {
            now.contents.push_back(k < program.contents.size() && program.contents[k].buffer >= 0 ? program.contents[k].hash : 0);
            now.layers.push_back(nodeHash(tree[k]));
        }
        if (m_lastContents.size() > 8 && !m_lastContents.count(baseHash))
            m_lastContents.clear();
        ContentChain& before = m_lastContents[baseHash];
        for (size_t k = now.contents.size(); k-- > 1;)
            if (now.contents[k] && k < before.contents.size() && before.contents[k] == now.contents[k]
                && before.layers[k] != now.layers[k]) {
                program.keepContent = int(k);
                break;
            }
        before = std::move(now);
    }
    runPointsInPlace(program, caching);
    std::vector<_Rect<int>> union_ = neededRects(program, output);

    // A top-level layer's kept result blended again over the kept composite below it, unless
    // a composite above it is kept too.
    if (caching) {
        for (size_t k = program.contents.size(); k-- > 1;) {
            if (k + 1 < program.boundaries.size() && program.boundaries[k + 1].buffer >= 0
                && m_cache.find(program.boundaries[k + 1].hash,
                                intersect(union_[size_t(program.boundaries[k + 1].buffer)], job.mapping.domain)))
                break;
            const Boundary& c = program.contents[k];
            const Boundary& b = program.boundaries[k];
            if (c.buffer < 0 || b.buffer < 0)
                continue;
            auto content = m_cache.find(c.hash, intersect(union_[size_t(c.buffer)], job.mapping.domain));
            auto below = content ? m_cache.find(b.hash, intersect(union_[size_t(b.buffer)], job.mapping.domain)) : nullptr;
            if (!below)
                continue;
            const uint64_t above = Hasher().add(b.hash).add(nodeHash(tree[k])).value();
            Program resumed = reblending(program, k, std::move(below), std::move(content), tree, job, this, above);
            if (resumed.stages.size() < 3)
                continue;
            runPointsInPlace(resumed, caching);
            program = std::move(resumed);
            union_ = neededRects(program, output);
            m_lastCachedLayers = int(k);
            m_lastReblendedLayer = int(k);
            break;
        }
    }

    // Start from the highest cached composite that covers what the layers above need.
    if (caching && m_lastReblendedLayer < 0) {
        for (size_t k = program.boundaries.size(); k-- > 1;) {
            const Boundary& b = program.boundaries[k];
            if (b.buffer < 0)
                continue;
            const _Rect<int> need = intersect(union_[size_t(b.buffer)], job.mapping.domain);
            auto cached = m_cache.find(b.hash, need);
            if (!cached)
                continue;
            Program resumed = startingFrom(std::move(cached));
            Compiler c(resumed, job, this);
            // The cumulative hash continues from the cached boundary's.
            c.compile(tree, k, 0, b.hash);
            // compile() adds boundaries from k on; the first (k) is the cached one itself.
            resumed.boundaries.front().buffer = -1;
            carryKeptContent(program, resumed);
            runPointsInPlace(resumed, caching);
            program = std::move(resumed);
            union_ = neededRects(program, output);
            m_lastCachedLayers = int(k);
            break;
        }
    }
    if (caching && m_lastCachedLayers == 0 && m_lastReblendedLayer < 0) {
        for (size_t i = program.inner.size(); i-- > 0;) {
            const Boundary& b = program.inner[i];
            auto cached = m_cache.find(b.hash, intersect(union_[size_t(b.buffer)], job.mapping.domain));
            if (!cached)
                continue;
            Program resumed = startingFrom(std::move(cached));
            Compiler(resumed, job, this).resumeInner(tree, i, 0, b.hash, baseHash);
            // A kept composite higher up than this one is still to be stored.
            resumed.keepInner = program.keepInner > int(i) ? program.keepInner : -1;
            carryKeptContent(program, resumed);
            runPointsInPlace(resumed, caching);
            program = std::move(resumed);
            union_ = neededRects(program, output);
            m_lastResumedFilter = int(i);
            break;
        }
    }

    fusePointRuns(program, caching);
    runPointsWithTheirSource(program);
    union_ = neededRects(program, output);

    // Composites to keep: all boundaries for small outputs, only the topmost for large ones.
    struct Store {
        int buffer;
        uint64_t hash;
        std::shared_ptr<PlanarImage> image;
    };
    std::vector<Store> stores;
    if (caching) {
        const bool small = size_t(output.width) * size_t(output.height) <= size_t(4) << 20;
        for (size_t k = program.boundaries.size(); k-- > 0;) {
            const Boundary& b = program.boundaries[k];
            if (b.buffer < 0)
                continue;
            const _Rect<int> rect = intersect(union_[size_t(b.buffer)], job.mapping.domain);
            if (rect.isEmpty())
                continue;
            stores.push_back({ b.buffer, b.hash, std::make_shared<PlanarImage>(rect, 3) });
            if (!small)
                break;
        }
        // The kept composites (`keepInner`, `keepContent`), each where this job covers it.
        const auto storeKept = [&](int index, const std::vector<Boundary>& boundaries) {
            if (!small || index < 0 || size_t(index) >= boundaries.size())
                return;
            const Boundary& b = boundaries[size_t(index)];
            const _Rect<int> rect
                = b.buffer >= 0 ? intersect(union_[size_t(b.buffer)], job.mapping.domain) : _Rect<int> {};
            if (!rect.isEmpty())
                stores.push_back({ b.buffer, b.hash, std::make_shared<PlanarImage>(rect, 3) });
        };
        storeKept(program.keepInner, program.inner);
        storeKept(program.keepContent, program.contents);
    }

    const PlanarImage* showMaskFull = nullptr;
    std::unique_ptr<PlanarImage> showMask;
    if (job.overlays.showMaskLayer && job.overlays.showMaskLayer->hasMask()) {
        showMask = std::make_unique<PlanarImage>(output, 1);
        LayerMask* shown = job.overlays.showMaskLayer->maskStore();
        shown->prepareToSample(job.mapping);
        shown->sample(job.mapping, showMask->plane(0), showMask->stride(), output);
        showMaskFull = showMask.get();
    }

    // A source's coverage plane is sampled only where a blend reads it.
    {
        std::vector<bool> covers(program.planes.size(), false);
        for (const Stage& s : program.stages)
            if (s.coverage >= 0)
                covers[size_t(s.coverage)] = true;
        for (Stage& s : program.stages)
            if (s.type == Stage::Source)
                s.withCoverage = covers[size_t(s.out)];
    }
    std::vector<int> stored;
    for (const Store& st : stores)
        stored.push_back(st.buffer);
    // Named apart, not bound as a pair: the tiles' lambda captures them (clang cannot capture bindings).
    const std::pair<std::vector<int>, int> slotting = bufferSlots(program, stored);
    const std::vector<int>& slots = slotting.first;
    const int slotCount = slotting.second;

    const int tile = job.adaptiveTiles ? tileSizeFor(program, job.tileSize, job.outputSize) : std::max(1, job.tileSize);
    const int tx0 = output.x / tile, ty0 = output.y / tile;
    const int tx1 = (output.right() + tile - 1) / tile, ty1 = (output.bottom() + tile - 1) / tile;
    const int columns = tx1 - tx0, count = columns * (ty1 - ty0);
    std::atomic<bool> interrupted { false };
    std::atomic<int> done { 0 };
    parallelFor(count, [&](int index) {
        if (interrupted.load(std::memory_order_relaxed) || (job.interruption && job.interruption->load())) {
            interrupted = true;
            return;
        }
        const int tx = tx0 + index % columns, ty = ty0 + index / columns;
        const _Rect<int> tileRect = intersect({ tx * tile, ty * tile, tile, tile }, output);
        thread_local ThreadState ts;
        if (ts.buffers.size() < size_t(slotCount))
            ts.buffers.resize(size_t(slotCount));
        const Buffers bufs { ts.buffers, slots };
        const std::vector<_Rect<int>> need = neededRects(program, tileRect);
        for (const Stage& s : program.stages)
            if (!need[size_t(s.out)].isEmpty())
                runStage(s, bufs, need, job, ts);
        for (const Store& st : stores) {
            const _Rect<int> owned = intersect(ownedRect(tileRect, output, st.image->rect()), need[size_t(st.buffer)]);
            st.image->copyFrom(bufs[st.buffer], owned);
        }
        write(bufs[program.final], tileRect, showMaskFull);
        done.fetch_add(1, std::memory_order_relaxed);
    });
    m_lastTiles = done.load();
    if (interrupted)
        return false;
    // A picture read from its file as the tiles ask for it fails the render when a read failed.
    for (const Stage& s : program.stages)
        if (s.type == Stage::Source && s.image && s.image->sourceReadFailed())
            return false;
    for (auto& st : stores)
        m_cache.store(st.hash, std::move(st.image));
    return true;
}

} // namespace ravx
