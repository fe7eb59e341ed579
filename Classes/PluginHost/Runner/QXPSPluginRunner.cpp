/*
 * Loads a filter plug-in, drives it through its selectors and collects the pixels it produces.
 * loadImage splits the picture into planes; filterImage then opens the library, and runEntryPoint
 * fills the global record, makes the calls and hands back the result. Between calls advanceState
 * stores the finished output buffer and supplies the next rectangles the plug-in asked for in the
 * record. The callbacks carry no run pointer and reach the run through the globals and
 * sharedLauncher, so a run must use that shared instance.
 */
#include "QXPSPluginRunner.h"

#include "Classes/PluginHost/QXPluginTrust.h"

#include <QFile>
#include <QStringConverter>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <limits>

// What a Handle points to. size is the size asked for, while bytes has room for at least one byte,
// so an empty handle still has an address.
struct QXPIHandleRecord {
    int32_t size;
    char* bytes;
};

FilterRecord gFilterRecord;
SPPluginsSuite gPluginsSuite;
PSActionDescriptorProcs gActionDescriptorProcs;
PSColorSpaceSuite1 gColorSpaceSuite1;
PSUIHooksSuite1 gHooksSuite1;
QString sOriginalImageName;

namespace {

PropertyProcs* sPropertyProcs = nullptr; // the run's table, handed out by the basic suite

bool isEmpty(const VRect& r)
{
    return r.bottom <= r.top || r.right <= r.left;
}

VRect rectOf(const Rect16& r)
{
    return {r.top, r.left, r.bottom, r.right};
}

// Edges above 32767 do not survive the cast; runEntryPoint goes on with an image that large only
// when the plug-in has raised its 32-bit flag.
Rect16 rect16Of(const VRect& r)
{
    return {static_cast<int16_t>(r.top), static_cast<int16_t>(r.left), static_cast<int16_t>(r.bottom),
        static_cast<int16_t>(r.right)};
}

bool using32Bit()
{
    return gFilterRecord.bigDocumentData && gFilterRecord.bigDocumentData->PluginUsing32BitCoordinates;
}

// A zero-filled buffer for the rectangle's planes, its size in 64 bits; false
// when it does not fit a buffer.
bool makeBuffer(const VRect& r, int planes, QByteArray* buffer, int32_t* rowBytes)
{
    // Planes are interleaved: a rectangle 100 pixels wide with 3 planes gives rows of 300 bytes.
    const int64_t row = int64_t(r.right - r.left) * planes;
    const int64_t total = row * int64_t(r.bottom - r.top);
    if (row > std::numeric_limits<int32_t>::max() || total > std::numeric_limits<qsizetype>::max() / 2)
        return false;
    *rowBytes = static_cast<int32_t>(row);
    *buffer = QByteArray(static_cast<qsizetype>(total), 0);
    return true;
}

SPErr getPluginFileLocation(void*, void*)
{
    return kPIPluginFileLocationResult;
}
OSErr hasKey(PIActionDescriptor, uint32_t, Boolean*)
{
    return paramErr;
}
OSErr handleToDescriptor(Handle, PIActionDescriptor*)
{
    return paramErr;
}
SPErr colorSpaceConvert8(int32_t, int32_t, void*, int16_t)
{
    return kSPUnimplementedError;
}
SPErr colorSpaceConvertToMonitorRGB(int32_t, void*, void*, int16_t)
{
    return kSPUnimplementedError;
}
void processEventProc(void*) {}
intptr_t mainAppWindowProc()
{
    return 0; // the helper has no window
}
SPErr hostSetCursorProc(int32_t)
{
    return errPlugInHostInsufficient;
}
uint32_t hostTickCountProc()
{
    return 0;
}
SPErr pluginNameProc(void*, void*)
{
    return errPlugInHostInsufficient;
}

} // namespace

QXPSPluginRunner& QXPSPluginRunner::sharedLauncher()
{
    static QXPSPluginRunner launcher;
    return launcher;
}

bool QXPSPluginRunner::loadImage(int32_t width, int32_t height, const QByteArray& rgbx)
{
    m_inR.clear(), m_inG.clear(), m_inB.clear(), m_resImageData.clear();
    // The product is taken in 64 bits: 40000 × 40000 × 4 is 6.4 billion, beyond int32_t.
    if (width <= 0 || height <= 0 || int64_t(width) * height * 4 != rgbx.size())
        return false;
    m_width = width;
    m_height = height;
    const qsizetype count = qsizetype(width) * height;
    m_inR.resize(count), m_inG.resize(count), m_inB.resize(count);
    for (qsizetype i = 0; i < count; ++i) {
        m_inR[i] = rgbx[4 * i];
        m_inG[i] = rgbx[4 * i + 1];
        m_inB[i] = rgbx[4 * i + 2];
    }
    // Pixels the plug-in never writes come out white, and the fourth byte stays 255 unless plane 3
    // is written.
    m_resImageData = QByteArray(count * 4, char(0xFF));
    return true;
}

void QXPSPluginRunner::configureGlobals()
{
    gPluginsSuite = {};
    gPluginsSuite.GetPluginFileLocation = getPluginFileLocation;
    gActionDescriptorProcs = {};
    gActionDescriptorProcs.HasKey = hasKey;
    gActionDescriptorProcs.HandleToDescriptor = handleToDescriptor;
    gColorSpaceSuite1 = {};
    gColorSpaceSuite1.Convert8 = colorSpaceConvert8;
    gColorSpaceSuite1.ConvertToMonitorRGB = colorSpaceConvertToMonitorRGB;
    // Filled by position, so this order must follow the member order of PSUIHooksSuite1.
    gHooksSuite1 = {processEventProc, displayPixelsProc, qxProgressProc, qxTestAbortProc, mainAppWindowProc,
        hostSetCursorProc, hostTickCountProc, pluginNameProc};
}

// The four structs belong to the caller and the globals keep plain pointers to them, so they must
// outlive the selector calls.
void QXPSPluginRunner::configureFilterRecordWithImageSize(
    HandleProcs* handleProcs, PropertyProcs* propertyProcs, SPBasicSuite* basicSuite, BigDocumentStruct* bigDocument)
{
    auto& r = gFilterRecord;
    r.planes = 3;
    r.imageMode = plugInModeRGBColor;
    r.depth = 8;
    r.hostSig = kPhotoshopSignature;
    r.maxSpace = 0x7fffffff;
    r.imageSize = {static_cast<int16_t>(m_height), static_cast<int16_t>(m_width)};
    r.filterRect = {0, 0, static_cast<int16_t>(m_height), static_cast<int16_t>(m_width)};
    r.inTileHeight = r.inTileWidth = r.outTileHeight = r.outTileWidth = 1000;
    r.abortProc = qxTestAbortProc;
    r.progressProc = qxProgressProc;
    r.advanceState = qxAdvanceStateProc;
    r.displayPixels = displayPixelsProc;
    handleProcs->newProc = newPIHandleProc;
    handleProcs->disposeProc = disposePIHandleProc;
    handleProcs->getSizeProc = getPIHandleSizeProc;
    handleProcs->lockProc = lockPIHandleProc;
    handleProcs->unlockProc = unlockPIHandleProc;
    r.handleProcs = handleProcs;
    propertyProcs->getPropertyProc = getPropertyProc;
    propertyProcs->setPropertyProc = setPropertyProc;
    r.propertyProcs = propertyProcs;
    sPropertyProcs = propertyProcs;
    basicSuite->AcquireSuite = acquireSuite;
    basicSuite->ReleaseSuite = releaseSuite;
    r.sSPBasic = basicSuite;
    bigDocument->imageSize32 = {m_height, m_width};
    bigDocument->filterRect32 = {0, 0, m_height, m_width};
    bigDocument->wholeSize32 = {m_height, m_width};
    r.bigDocumentData = bigDocument;
}

// Reads one request from the record and gives a clipped rectangle, nothing with refusal untouched
// when no pixels are asked for, or nothing with refusal set. In an image 100 wide and 80 high,
// rows -10 to 50 and columns 0 to 120 become rows 0 to 50 and columns 0 to 100.
std::optional<VRect> QXPSPluginRunner::requestedRect(bool output, OSErr* refusal) const
{
    const auto& r = gFilterRecord;
    const VRect asked = using32Bit() ? (output ? r.bigDocumentData->outRect32 : r.bigDocumentData->inRect32)
                                     : rectOf(output ? r.outRect : r.inRect);
    const int16_t lo = output ? r.outLoPlane : r.inLoPlane;
    const int16_t hi = output ? r.outHiPlane : r.inHiPlane;
    // Tested before the range checks, so a zeroed record counts as no request rather than an
    // error.
    if (asked.top == asked.bottom || asked.left == asked.right || hi < lo)
        return std::nullopt; // the plug-in asks for nothing
    // Inverted, outside the image or planes out of range: refused, never read or written.
    const VRect clipped {std::max(asked.top, 0), std::max(asked.left, 0), std::min(asked.bottom, m_height),
        std::min(asked.right, m_width)};
    // Output planes stop at 3 because a result pixel has four bytes; the limit of 15 keeps an
    // input pixel to 16 bytes. Rows 90 to 120 of an image 80 high clip to 90 to 80, which is empty
    // and refused.
    if (isEmpty(asked) || isEmpty(clipped) || lo < 0 || (output && hi > 3) || hi > 15) {
        *refusal = paramErr;
        return std::nullopt;
    }
    return clipped;
}

// Runs before each Continue call and whenever the plug-in calls it through the record. Both
// requests are checked before anything changes, so a refusal leaves the buffers as they were.
OSErr QXPSPluginRunner::advanceState()
{
    auto& r = gFilterRecord;
    OSErr refusal = noErr;
    const auto in = requestedRect(false, &refusal);
    const auto out = requestedRect(true, &refusal);
    if (refusal != noErr)
        return refusal;

    // The null pointer matters when no input is asked for: runEntryPoint ends its loop when both
    // data pointers are null.
    m_inData.clear();
    r.inData = nullptr;
    if (in) {
        // Plane ranges include both ends, so 0 to 2 gives n = 3. On the rectangle's first row,
        // plane 1 of the pixel two to the right of its left edge lands at offset 2 × 3 + 1 = 7.
        const int n = r.inHiPlane - r.inLoPlane + 1;
        int32_t rowBytes = 0;
        if (!makeBuffer(*in, n, &m_inData, &rowBytes))
            return memFullErr;
        const QByteArray* planes[] = {&m_inR, &m_inG, &m_inB};
        // Planes above 2 keep the buffer's zeros. The source is the loaded image, so later
        // requests do not see earlier output.
        for (int p = r.inLoPlane; p <= r.inHiPlane && p <= 2; ++p) {
            const char* plane = planes[p]->constData();
            for (int32_t y = in->top; y < in->bottom; ++y)
                for (int32_t x = in->left; x < in->right; ++x)
                    m_inData[qsizetype(y - in->top) * rowBytes + qsizetype(x - in->left) * n + (p - r.inLoPlane)]
                        = plane[qsizetype(y) * m_width + x];
        }
        r.inData = m_inData.data();
        r.inRowBytes = rowBytes;
        r.inColumnBytes = n;
        r.inPlaneBytes = 1;
        // The clipped rectangle is written back because the buffer starts at its corner, not at
        // the corner the plug-in asked for.
        r.inRect = rect16Of(*in);
        if (r.bigDocumentData)
            r.bigDocumentData->inRect32 = *in;
    }

    // Must come before a new buffer replaces m_outData, or the pixels written since the last call
    // would be lost.
    storeOutData();

    if (out) {
        const int m = r.outHiPlane - r.outLoPlane + 1;
        int32_t rowBytes = 0;
        if (!makeBuffer(*out, m, &m_outData, &rowBytes))
            return memFullErr;
        r.outData = m_outData.data();
        r.outRowBytes = rowBytes;
        r.outColumnBytes = m;
        r.outPlaneBytes = 1;
        r.outRect = rect16Of(*out);
        if (r.bigDocumentData)
            r.bigDocumentData->outRect32 = *out;
        // The geometry is remembered because the plug-in may put its next request into the record
        // before this buffer is stored.
        m_outRect = *out;
        m_outRowBytes = rowBytes;
        m_outLoPlane = r.outLoPlane;
        m_outHiPlane = r.outHiPlane;
        m_outColumnBytes = m;
        m_outPlaneBytes = 1;
    }
    return noErr;
}

// Goes by the remembered geometry, not the record. In an image 100 wide, with the rectangle at row
// 5, column 10 and planes 0 to 2, plane 2 of the pixel at row 5, column 12 moves from buffer
// offset 2 + 2 × 3 = 8 to result byte (5 × 100 + 12) × 4 + 2 = 2050.
void QXPSPluginRunner::storeOutData()
{
    if (m_outData.isEmpty())
        return;
    // The remembered rectangle was clipped to the image and the planes checked when the buffer was made.
    for (int32_t y = m_outRect.top; y < m_outRect.bottom; ++y)
        for (int32_t x = m_outRect.left; x < m_outRect.right; ++x)
            for (int k = m_outLoPlane; k <= m_outHiPlane; ++k)
                m_resImageData[(qsizetype(y) * m_width + x) * 4 + k] = m_outData[qsizetype(k - m_outLoPlane)
                        * m_outPlaneBytes
                    + qsizetype(x - m_outRect.left) * m_outColumnBytes + qsizetype(y - m_outRect.top) * m_outRowBytes];
    // Emptying the buffer makes a repeated call do nothing.
    m_outData.clear();
    gFilterRecord.outData = nullptr;
}

void QXPSPluginRunner::clearMemory()
{
    // The record and sPropertyProcs point at locals of runEntryPoint, so both are dropped before
    // it returns. The planes and the result stay.
    gFilterRecord = {};
    sPropertyProcs = nullptr;
    m_exifData.clear();
    m_inData.clear();
    m_outData.clear();
}

// Needs a loaded image and a non-null error. The selectors go Parameters, Prepare, Start, Continue
// as often as needed, then Finish; the first failure ends the sequence, and clearMemory runs
// either way.
std::optional<QByteArray> QXPSPluginRunner::runEntryPoint(QXFilterPluginEntry entry, QString* error)
{
    HandleProcs handleProcs {};
    PropertyProcs propertyProcs {};
    SPBasicSuite basicSuite {};
    BigDocumentStruct bigDocument {};
    gFilterRecord = {};
    configureGlobals();
    configureFilterRecordWithImageSize(&handleProcs, &propertyProcs, &basicSuite, &bigDocument);
    // The same address goes with each selector, so the plug-in can keep its own state there
    // between calls.
    intptr_t data = 0;
    int16_t result = 0;
    auto call = [&](int16_t selector) {
        result = 0;
        entry(selector, &gFilterRecord, &data, &result);
        if (result != 0)
            *error = QStringLiteral("The plug-in answered %1 to selector %2").arg(result).arg(selector);
        return result == 0;
    };
    std::optional<QByteArray> out;
    // Used only after Parameters, since the plug-in can raise its 32-bit flag during that call.
    const bool tooBig = m_width > Max16BitCoordinate || m_height > Max16BitCoordinate;
    if (call(filterSelectorParameters)) {
        if (tooBig && !bigDocument.PluginUsing32BitCoordinates) {
            *error = QStringLiteral("The image is larger than 32767 pixels, which the plug-in cannot handle");
        } else if (call(filterSelectorPrepare) && call(filterSelectorStart)) {
            bool ok = true;
            for (int i = 0; ok && i < MaxContinueCalls; ++i) {
                // The first pass serves the rectangles set by the end of Start. They stay in the
                // record, so the plug-in has to empty both requests to end the loop early.
                if (const OSErr err = advanceState(); err != noErr) {
                    *error = QStringLiteral("The plug-in asked for pixels outside the image (%1)").arg(err);
                    ok = false;
                    break;
                }
                // At least one call; then only while the plug-in still asks for pixels.
                if (i > 0 && !gFilterRecord.inData && !gFilterRecord.outData)
                    break;
                ok = call(filterSelectorContinue);
            }
            if (ok && call(filterSelectorFinish)) {
                // Picks up a buffer still waiting, as when the loop ended at MaxContinueCalls.
                storeOutData();
                out = m_resImageData;
            }
        }
    }
    clearMemory();
    return out;
}

std::optional<QByteArray> QXPSPluginRunner::filterImage(const QString& libraryPath, const QString& entryName,
    const std::optional<QString>& originalName, const QByteArray& exifData, QString* error)
{
    // Checked before dlopen, because loading a library already runs its initialisers.
    if (entryName != qxplugintrust::kEntryPointName) {
        *error = QStringLiteral("\"%1\" is not the plug-in entry point").arg(entryName);
        clearMemory();
        return std::nullopt;
    }
    // RTLD_NOW makes unresolved functions fail here with a message rather than in the middle of a
    // run.
    void* library = dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        *error = QStringLiteral("Cannot load %1: %2").arg(libraryPath, QString::fromLocal8Bit(dlerror()));
        clearMemory();
        return std::nullopt;
    }
    const auto entry = reinterpret_cast<QXFilterPluginEntry>(dlsym(library, entryName.toLatin1().constData()));
    std::optional<QByteArray> out;
    if (!entry) {
        *error = QStringLiteral("%1 has no entry point %2").arg(libraryPath, entryName);
        clearMemory();
    } else {
        // Both are set before the run because the plug-in reads them through getPropertyProc.
        m_exifData = exifData;
        sOriginalImageName = originalName.value_or(QString());
        out = runEntryPoint(entry, error);
    }
    // out holds the host's own bytes, so it stays valid once the library is closed.
    dlclose(library);
    return out;
}

// The memory starts zeroed, and a negative size gives null. Whoever receives the handle gives it
// back through disposePIHandleProc.
Handle newPIHandleProc(int32_t size)
{
    if (size < 0)
        return nullptr;
    auto* h = new QXPIHandleRecord {size, new char[size > 0 ? size : 1]()};
    return h;
}

void disposePIHandleProc(Handle h)
{
    if (!h)
        return;
    delete[] h->bytes;
    delete h;
}

int32_t getPIHandleSizeProc(Handle h)
{
    return h ? h->size : 0;
}

// The memory never moves, so locking just hands out the address and unlocking has nothing to undo.
char* lockPIHandleProc(Handle h, Boolean)
{
    return h ? h->bytes : nullptr;
}

void unlockPIHandleProc(Handle) {}

static Handle handleWithBytes(const QByteArray& bytes)
{
    Handle h = newPIHandleProc(static_cast<int32_t>(bytes.size()));
    if (h && !bytes.isEmpty())
        std::memcpy(h->bytes, bytes.constData(), static_cast<size_t>(bytes.size()));
    return h;
}

// Each answer is a new handle. Missing EXIF data is an error, while a title is answered even when
// it is empty.
OSErr getPropertyProc(int32_t signature, int32_t key, int32_t, intptr_t*, Handle* complexProperty)
{
    if (signature != kPhotoshopSignature || !complexProperty)
        return errPlugInHostInsufficient;
    if (key == propEXIFData) {
        const QByteArray& exif = QXPSPluginRunner::sharedLauncher().exifData();
        if (exif.isEmpty())
            return errPlugInHostInsufficient;
        *complexProperty = handleWithBytes(exif);
        return noErr;
    }
    if (key == propTitle) {
        // Latin-1 stands in for the old single-byte encoding; a name it cannot carry is empty.
        QStringEncoder encoder(QStringConverter::Latin1);
        // "é" fits Latin-1 as one byte, "Ł" does not, and one such character empties the whole
        // name.
        QByteArray name = encoder.encode(sOriginalImageName);
        if (encoder.hasError())
            name.clear();
        *complexProperty = handleWithBytes(name);
        return noErr;
    }
    return errPlugInHostInsufficient;
}

OSErr setPropertyProc(int32_t, int32_t, int32_t, intptr_t, Handle)
{
    return noErr;
}

// Only the colour space suite has its version compared. The property table is a local of
// runEntryPoint, so its pointer is good for that run alone; outside a run sPropertyProcs is null
// and the suite is reported as unimplemented.
SPErr acquireSuite(const char* name, int32_t version, const void** suite)
{
    if (!name || !suite)
        return kSPUnimplementedError;
    const auto is = [name](const char* other) { return std::strcmp(name, other) == 0; };
    const void* answer = nullptr;
    if (is(kPIPropertySuite))
        answer = sPropertyProcs;
    else if (is(kSPPluginsSuite))
        answer = &gPluginsSuite;
    else if (is(kPIActionDescriptorSuite))
        answer = &gActionDescriptorProcs;
    else if (is(kPIColorSpaceSuite) && version == 1)
        answer = &gColorSpaceSuite1;
    else if (is(kPIUIHooksSuite))
        answer = &gHooksSuite1;
    if (!answer)
        return kSPUnimplementedError;
    *suite = answer;
    return kSPNoError;
}

SPErr releaseSuite(const char*, int32_t)
{
    return kSPNoError;
}

OSErr qxAdvanceStateProc()
{
    return QXPSPluginRunner::sharedLauncher().advanceState();
}

void qxProgressProc(int32_t, int32_t) {}

Boolean qxTestAbortProc()
{
    return false;
}

OSErr displayPixelsProc(const PSPixelMap* source, const VRect* srcRect, int32_t, int32_t, void*)
{
    // The helper has no window to draw into: the request is checked and answered.
    if (!source || !srcRect || source->imageMode != plugInModeRGBColor)
        return errPlugInHostInsufficient;
    return noErr;
}
