/*
 * Plays the host's side of the filter plug-in protocol over a document held in memory, one byte
 * array per plane. A run fills the record, then calls the plug-in's entry with one selector after
 * another; between the calls it copies the rectangles the plug-in asked for into interleaved
 * buffers and copies the output buffer back into the planes. The callbacks get no host argument,
 * so they reach it through one global pointer that is set at each call and cleared when the run
 * ends, which allows one run at a time. The plug-in's parameters stay with the object for its next
 * run, while its data handle is disposed at the end of each.
 */
#include "QXStandInFilterHost.h"

#include "Classes/PluginHost/QXPSRSRCParser.h"
#include "Classes/PluginHost/Runner/QXPSPluginRunner.h"
#include "Platform/QXPropertyList.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace {

QXStandInFilterHost* sHost = nullptr; // the host of the run in progress

// Inverted rectangles count as empty too; clipping and the mask's starting box both rely on that.
bool isEmpty(const VRect& r)
{
    return r.bottom <= r.top || r.right <= r.left;
}

VRect wide(const Rect16& r)
{
    return {r.top, r.left, r.bottom, r.right};
}

// Sixteen bits hold coordinates up to 32767; a height of 40000 would turn into -25536. The 32-bit
// rectangles of the big document record carry the full values.
Rect16 narrow(const VRect& r)
{
    return {int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

// The array is a copy, so it stays valid whatever happens to the handle later.
QByteArray bytesOf(Handle h)
{
    const int32_t size = getPIHandleSizeProc(h);
    const char* p = lockPIHandleProc(h, false);
    return p && size > 0 ? QByteArray(p, size) : QByteArray();
}

Handle handleOf(const QByteArray& bytes)
{
    Handle h = newPIHandleProc(int32_t(bytes.size()));
    if (h && !bytes.isEmpty())
        std::memcpy(lockPIHandleProc(h, false), bytes.constData(), size_t(bytes.size()));
    return h;
}

using Items = std::vector<std::pair<DescriptorKeyID, QByteArray>>;

// `next` is the item the next `getKey` gives, so the item just read is at `next - 1`, and 0 means
// that no key has been read.
struct Reader {
    Items items;
    size_t next = 0;
};
struct Writer {
    Items items;
};

} // namespace

// Tokens are pointers to these types, so a token is the reader or writer itself and no lookup
// table is needed. They stand outside the unnamed namespace to complete the types the protocol's
// declarations name.
struct PIOpaqueReadDescriptor : Reader {};
struct PIOpaqueWriteDescriptor : Writer {};

struct QXStandInFilterHostCallbacks {
    static OSErr advanceState() { return sHost->advanceState(); }
    static void progress(int32_t, int32_t) { ++sHost->m_progressCalls; }
    static Boolean abort() { return false; }

    // A property is answered if its option is set and the caller passed the pointer that fits its
    // kind. Everything else gets the error of a host that lacks the property, so a test can take
    // one away through the options.
    static OSErr getProperty(int32_t signature, int32_t key, int32_t, intptr_t* simple, Handle* complex)
    {
        const auto& o = sHost->m_options;
        if (signature != kPhotoshopSignature)
            return errPlugInHostInsufficient;
        if (key == propPlugInIdentifier && simple && o.playInProgressReadable) {
            *simple = o.playInProgress;
            return noErr;
        }
        if (key == propTitle && complex && o.title) {
            *complex = handleOf(*o.title);
            return noErr;
        }
        if (key == propEXIFData && complex && !o.exif.isEmpty()) {
            *complex = handleOf(o.exif);
            return noErr;
        }
        return errPlugInHostInsufficient;
    }

    static PIReadDescriptor openRead(PIDescriptorHandle descriptor, DescriptorKeyIDArray)
    {
        auto* reader = new PIOpaqueReadDescriptor();
        // The items are copied out when the descriptor is opened, so reading no longer depends on
        // the handle. The token is freed by `closeRead`.
        reader->items = QXStandInFilterHost::itemsOf(bytesOf(descriptor));
        return reader;
    }
    static OSErr closeRead(PIReadDescriptor token)
    {
        delete token;
        return noErr;
    }
    static Boolean getKey(PIReadDescriptor token, DescriptorKeyID* key, DescType* type, int32_t* flags)
    {
        if (token->next >= token->items.size())
            return false;
        *key = token->items[token->next++].first;
        *type = typeAlias;
        *flags = 0;
        return true;
    }
    static OSErr getAlias(PIReadDescriptor token, Handle* alias)
    {
        // An alias belongs to the key given last, so `getKey` has to come first.
        if (token->next == 0)
            return readErr;
        *alias = handleOf(token->items[token->next - 1].second);
        return noErr;
    }
    static PIWriteDescriptor openWrite() { return new PIOpaqueWriteDescriptor(); }
    static OSErr putAlias(PIWriteDescriptor token, DescriptorKeyID key, Handle alias)
    {
        // The alias's bytes are copied, so the plug-in keeps its own handle.
        token->items.emplace_back(key, bytesOf(alias));
        return noErr;
    }
    static OSErr closeWrite(PIWriteDescriptor token, PIDescriptorHandle* descriptor)
    {
        *descriptor = handleOf(QXStandInFilterHost::descriptorWith(token->items));
        // The token goes last, because the descriptor above is built from the items it holds.
        delete token;
        return noErr;
    }
};

using CB = QXStandInFilterHostCallbacks;

// `m_bytes` is the size of one sample: 1 at depth 8, 2 at 16 and 4 at 32. The planes start as
// zeros.
QXStandInFilterHost::QXStandInFilterHost(const Options& options) : m_options(options), m_bytes(options.depth / 8)
{
    const qsizetype size = qsizetype(options.width) * options.height * m_bytes;
    m_planes.assign(size_t(options.planes), QByteArray(size, 0));
    m_filter = {0, 0, options.height, options.width};
    if (!options.mask.empty()) {
        // The box starts inverted so that the first set pixel fixes all four sides. A mask with no
        // pixel set leaves it inverted, and the filter rectangle stays the whole image.
        VRect box {options.height, options.width, 0, 0};
        for (int y = 0; y < options.height; ++y)
            for (int x = 0; x < options.width; ++x)
                if (options.mask[size_t(y) * options.width + x]) {
                    // Bottom and right lie one past the last pixel: pixels set at x 3, y 2 and at
                    // x 5, y 4 give top 2, left 3, bottom 5, right 6.
                    box.top = std::min(box.top, y), box.left = std::min(box.left, x);
                    box.bottom = std::max(box.bottom, y + 1), box.right = std::max(box.right, x + 1);
                }
        if (!isEmpty(box))
            m_filter = box;
    }
}

// The sample's raw bytes go into the start of a zeroed 32-bit value, which on a little-endian
// machine is the number itself. In a 16-bit image 10 wide, x 3, y 2 lies at byte (20 + 3) * 2 =
// 46. Coordinates are not checked.
uint32_t QXStandInFilterHost::sample(int plane, int x, int y) const
{
    uint32_t value = 0;
    std::memcpy(&value, m_planes[size_t(plane)].constData() + (qsizetype(y) * m_options.width + x) * m_bytes,
        size_t(m_bytes));
    return value;
}

// At smaller depths just the first bytes of `value` are stored: on a little-endian machine, 0x1FF
// at depth 8 leaves 0xFF.
void QXStandInFilterHost::setSample(int plane, int x, int y, uint32_t value)
{
    std::memcpy(m_planes[size_t(plane)].data() + (qsizetype(y) * m_options.width + x) * m_bytes, &value,
        size_t(m_bytes));
}

QByteArray QXStandInFilterHost::planesBytes() const
{
    QByteArray all;
    for (const QByteArray& plane : m_planes)
        all += plane;
    return all;
}

void QXStandInFilterHost::prepareRecord()
{
    const auto& o = m_options;
    // The record holds pointers to these tables, so they are members that outlast the calls. Each
    // is reset first, so nothing a plug-in changed in the last run carries over.
    m_handleProcs = {};
    m_handleProcs.newProc = newPIHandleProc;
    m_handleProcs.disposeProc = disposePIHandleProc;
    m_handleProcs.getSizeProc = getPIHandleSizeProc;
    m_handleProcs.lockProc = lockPIHandleProc;
    m_handleProcs.unlockProc = unlockPIHandleProc;
    m_propertyProcs = {};
    m_propertyProcs.getPropertyProc = CB::getProperty;
    m_readProcs = {};
    m_readProcs.openReadDescriptorProc = CB::openRead;
    m_readProcs.closeReadDescriptorProc = CB::closeRead;
    m_readProcs.getKeyProc = CB::getKey;
    m_readProcs.getAliasProc = CB::getAlias;
    m_writeProcs = {};
    m_writeProcs.openWriteDescriptorProc = CB::openWrite;
    m_writeProcs.closeWriteDescriptorProc = CB::closeWrite;
    m_writeProcs.putAliasProc = CB::putAlias;
    m_descriptorParameters = {};
    m_descriptorParameters.playInfo = o.playInfo;
    m_descriptorParameters.readDescriptorProcs = &m_readProcs;
    m_descriptorParameters.writeDescriptorProcs = &m_writeProcs;
    if (o.descriptor)
        m_descriptorParameters.descriptor = handleOf(*o.descriptor);

    auto& r = m_record;
    r = {};
    r.abortProc = CB::abort;
    r.progressProc = CB::progress;
    r.advanceState = CB::advanceState;
    r.handleProcs = &m_handleProcs;
    r.propertyProcs = &m_propertyProcs;
    r.descriptorParameters = o.scripting ? &m_descriptorParameters : nullptr;
    // Parameters left by an earlier run are handed back, so a second run can start from the
    // settings of the first.
    r.parameters = m_parameters;
    r.imageSize = {int16_t(o.height), int16_t(o.width)};
    r.planes = int16_t(o.planes);
    r.filterRect = narrow(m_filter);
    r.maxSpace = 1 << 30;
    r.haveMask = !o.mask.empty();
    r.imageHRes = r.imageVRes = o.resolution;
    r.imageMode = o.imageMode;
    r.depth = int16_t(o.depth);
    r.inTileHeight = r.outTileHeight = int16_t(o.tileHeight);
    r.inTileWidth = r.outTileWidth = int16_t(o.tileWidth);
    r.hostSig = kPhotoshopSignature;
    r.canUseICCProfiles = !o.iccProfile.isEmpty();
    // The profile is lent, not copied; its bytes belong to the options, and the cast is there
    // because the field is not const.
    r.iCCprofileData = o.iccProfile.isEmpty() ? nullptr : const_cast<char*>(o.iccProfile.constData());
    r.iCCprofileSize = int32_t(o.iccProfile.size());
    // Resetting this also clears `PluginUsing32BitCoordinates`, so the 16-bit rectangles count
    // until the plug-in sets the flag itself.
    m_big = {};
    m_big.imageSize32 = {o.height, o.width};
    m_big.filterRect32 = m_filter;
    m_big.wholeSize32 = {o.height, o.width};
    r.bigDocumentData = o.offer32BitCoordinates ? &m_big : nullptr;
}

// A request wholly outside comes out inverted, which `isEmpty` catches: rows 120 to 150 of an
// image 100 high become top 120, bottom 100.
void QXStandInFilterHost::takeRect(const VRect& asked, VRect* clipped) const
{
    *clipped = {std::max(asked.top, 0), std::max(asked.left, 0), std::min(asked.bottom, m_options.height),
        std::min(asked.right, m_options.width)};
}

void QXStandInFilterHost::storeOutput()
{
    // An empty buffer means nothing is waiting. As the buffer is cleared below, calling this twice
    // in a row does no harm.
    if (m_outBuffer.isEmpty())
        return;
    // The buffer is interleaved. With planes 0 to 2 and a rectangle 4 wide, plane 2 of the pixel
    // one down and one right is sample (1 * 4 + 1) * 3 + 2 = 17.
    const int n = m_outHi - m_outLo + 1;
    const int32_t w = m_outRect.right - m_outRect.left;
    for (int32_t y = m_outRect.top; y < m_outRect.bottom; ++y)
        for (int32_t x = m_outRect.left; x < m_outRect.right; ++x)
            for (int k = m_outLo; k <= m_outHi; ++k)
                std::memcpy(m_planes[size_t(k)].data() + (qsizetype(y) * m_options.width + x) * m_bytes,
                    m_outBuffer.constData() + ((qsizetype(y - m_outRect.top) * w + (x - m_outRect.left)) * n + (k - m_outLo)) * m_bytes,
                    size_t(m_bytes));
    m_outBuffer.clear();
    m_record.outData = nullptr;
}

OSErr QXStandInFilterHost::advanceState()
{
    auto& r = m_record;
    const bool big = r.bigDocumentData && m_big.PluginUsing32BitCoordinates;
    // The finished output goes into the planes before anything is fetched, so an input rectangle
    // that overlaps it sees the new pixels, and before the output buffer is filled anew.
    storeOutput();
    // The rectangle must be clipped already. Planes past the document's last keep their zeros:
    // asking for 0 to 3 of a document with three planes gives a fourth sample of 0 in each pixel.
    const auto fill = [this](const VRect& rect, int lo, int hi, QByteArray* buffer, int32_t* rowBytes) {
        const int n = hi - lo + 1;
        const int32_t w = rect.right - rect.left;
        *buffer = QByteArray(qsizetype(w) * (rect.bottom - rect.top) * n * m_bytes, 0);
        *rowBytes = w * n * m_bytes;
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x)
                for (int k = lo; k <= hi && k < m_options.planes; ++k)
                    std::memcpy(buffer->data() + ((qsizetype(y - rect.top) * w + (x - rect.left)) * n + (k - lo)) * m_bytes,
                        m_planes[size_t(k)].constData() + (qsizetype(y) * m_options.width + x) * m_bytes,
                        size_t(m_bytes));
    };

    VRect in;
    takeRect(big ? m_big.inRect32 : wide(r.inRect), &in);
    // The pointer stays null unless a buffer is served, so the plug-in is not left with data from
    // an earlier request.
    r.inData = nullptr;
    if (!isEmpty(in) && r.inHiPlane >= r.inLoPlane && r.inLoPlane >= 0) {
        fill(in, r.inLoPlane, r.inHiPlane, &m_inBuffer, &r.inRowBytes);
        r.inData = m_inBuffer.data();
        r.inColumnBytes = (r.inHiPlane - r.inLoPlane + 1) * m_bytes;
        r.inPlaneBytes = m_bytes;
    }
    VRect mask;
    takeRect(big ? m_big.maskRect32 : wide(r.maskRect), &mask);
    r.maskData = nullptr;
    // The mask has one byte per pixel at every image depth, 255 where it is set and 0 elsewhere.
    if (r.haveMask && !isEmpty(mask)) {
        const int32_t w = mask.right - mask.left;
        m_maskBuffer = QByteArray(qsizetype(w) * (mask.bottom - mask.top), 0);
        for (int32_t y = mask.top; y < mask.bottom; ++y)
            for (int32_t x = mask.left; x < mask.right; ++x)
                m_maskBuffer[qsizetype(y - mask.top) * w + (x - mask.left)]
                    = char(m_options.mask[size_t(y) * m_options.width + x] ? 255 : 0);
        r.maskData = m_maskBuffer.data();
        r.maskRowBytes = w;
    }
    VRect out;
    takeRect(big ? m_big.outRect32 : wide(r.outRect), &out);
    // Unlike input, output must name planes that exist, because every one of them is copied back
    // later.
    if (!isEmpty(out) && r.outHiPlane >= r.outLoPlane && r.outLoPlane >= 0 && r.outHiPlane < m_options.planes) {
        // The output buffer starts as the document is, as a host's does.
        fill(out, r.outLoPlane, r.outHiPlane, &m_outBuffer, &r.outRowBytes);
        r.outData = m_outBuffer.data();
        r.outColumnBytes = (r.outHiPlane - r.outLoPlane + 1) * m_bytes;
        r.outPlaneBytes = m_bytes;
        // The rectangle and planes are remembered because the plug-in may have put its next
        // request into the record by the time `storeOutput` runs.
        m_outRect = out;
        m_outLo = r.outLoPlane;
        m_outHi = r.outHiPlane;
    }
    return noErr;
}

int16_t QXStandInFilterHost::call(QXFilterPluginEntry entry, int16_t selector)
{
    sHost = this;
    int16_t result = 0;
    // The parameters are carried in and out around the call, so a handle the plug-in creates or
    // replaces is kept.
    m_record.parameters = m_parameters;
    entry(selector, &m_record, &m_data, &result);
    m_parameters = m_record.parameters;
    return result;
}

QXStandInFilterHost::Run QXStandInFilterHost::runEntry(QXFilterPluginEntry entry)
{
    Run run;
    prepareRecord();
    m_progressCalls = 0;
    // The selector is noted before the call, so the one that failed is in the list as well. The
    // first nonzero result is kept and later ones do not replace it.
    const auto step = [&](int16_t selector) {
        run.selectors.push_back(selector);
        const int16_t result = call(entry, selector);
        if (result != 0 && run.result == 0)
            run.result = result;
        return result == 0;
    };
    // One rectangle that is not empty, be it input, output or mask, asks for another turn; the
    // plug-in ends the loop by emptying all three.
    const auto wantsMore = [this] {
        const bool big = m_record.bigDocumentData && m_big.PluginUsing32BitCoordinates;
        return !isEmpty(big ? m_big.inRect32 : wide(m_record.inRect))
            || !isEmpty(big ? m_big.outRect32 : wide(m_record.outRect))
            || !isEmpty(big ? m_big.maskRect32 : wide(m_record.maskRect));
    };
    // The chain stops at the first failure: if prepare fails, neither start nor finish is sent.
    if ((!m_options.callParameters || step(filterSelectorParameters)) && step(filterSelectorPrepare)
        && step(filterSelectorStart)) {
        bool ok = true;
        // The limit ends a plug-in that does not empty its rectangles. Reaching it is no failure,
        // so finish is still sent.
        while (ok && wantsMore() && run.continueCalls < 1000) {
            advanceState();
            ++run.continueCalls;
            ok = step(filterSelectorContinue);
        }
        // Output of the last turn is stored before finish, and also when that turn failed.
        storeOutput();
        if (ok)
            step(filterSelectorFinish);
    }
    // Catches output still waiting when start failed or when the plug-in asked for more during
    // finish.
    storeOutput();
    run.progressCalls = m_progressCalls;
    // The plug-in's data is taken to be a handle made by the handle procedures it was given, and
    // is freed even after a failure.
    if (m_data) {
        disposePIHandleProc(reinterpret_cast<Handle>(m_data));
        m_data = 0;
    }
    sHost = nullptr;
    return run;
}

QXFilterPluginEntry QXStandInFilterHost::loadEntry(const QString& bundlePath, QString* error)
{
    QXPSRSRCParser parser;
    const auto info = QXPropertyList::readFile(QDir(bundlePath).filePath(QStringLiteral("Contents/Info.plist")));
    // The entry point's name comes from the bundle's resource entry for 64-bit Intel Macs and is
    // looked up below in the Linux library.
    if (!parser.parsePluginAtPath(bundlePath) || !parser.entryPointMacIntel64() || !info) {
        *error = QStringLiteral("%1 is no filter bundle").arg(bundlePath);
        return nullptr;
    }
    const QString executable = info->toMap().value(QStringLiteral("CFBundleExecutable")).toString();
    const QString library = QDir(bundlePath).filePath(QStringLiteral("Contents/Linux/") + executable);
    // Kept loaded, as a host keeps its plug-ins.
    void* handle = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *error = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<QXFilterPluginEntry>(
        dlsym(handle, parser.entryPointMacIntel64()->toLatin1().constData()));
    if (!entry)
        *error = QStringLiteral("%1 has no entry point").arg(bundlePath);
    return entry;
}

QXStandInFilterHost::Run QXStandInFilterHost::run(const QString& bundlePath)
{
    Run failed;
    // When loading fails no selector is sent, and the returned run carries just the message.
    const QXFilterPluginEntry entry = loadEntry(bundlePath, &failed.error);
    return entry ? runEntry(entry) : failed;
}

// After a run this is the descriptor the plug-in left in the record, or the one from the options
// if it put no other there.
QByteArray QXStandInFilterHost::recordedDescriptor() const
{
    return m_descriptorParameters.descriptor ? bytesOf(m_descriptorParameters.descriptor) : QByteArray();
}

QByteArray QXStandInFilterHost::descriptorWith(const Items& items)
{
    QByteArray out;
    for (const auto& [key, bytes] : items) {
        // An item is three 32-bit numbers in the machine's byte order (key, type, length) followed
        // by its bytes, so 5 bytes of data take up 17.
        const uint32_t header[3] = {key, uint32_t(typeAlias), uint32_t(bytes.size())};
        out.append(reinterpret_cast<const char*>(header), sizeof(header));
        out.append(bytes);
    }
    return out;
}

Items QXStandInFilterHost::itemsOf(const QByteArray& descriptor)
{
    Items items;
    qsizetype at = 0;
    while (at + 12 <= descriptor.size()) {
        uint32_t header[3];
        std::memcpy(header, descriptor.constData() + at, sizeof(header));
        at += 12;
        // A length that runs past the end stops the reading, and the items before it are kept.
        if (header[2] > uint32_t(descriptor.size() - at))
            break;
        items.emplace_back(header[0], descriptor.mid(at, header[2]));
        // For items of 5 and 3 bytes, `at` goes from 0 to 12, 17, 29 and 32.
        at += header[2];
    }
    return items;
}
