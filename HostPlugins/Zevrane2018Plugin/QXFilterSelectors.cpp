/*
 * Runs the host's filter protocol: PluginMain stores the call's pointers in the globals,
 * dispatches one selector and unlocks the blocks afterwards. Start does the whole job in one call:
 * it reads the recorded preset, builds an image from the host's planes, waits for the application
 * and writes the result back. The preset's path stays in the data block, so that Finish can read
 * the file and record its bytes in the host's descriptor. Errors travel through the result cell,
 * which the later steps test or leave as they find it.
 */
#include "HostPlugins/Zevrane2018Plugin/QXFilterSelectors.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "HostPlugins/Zevrane2018Plugin/QXFilterController_C9F8514DB9C8409392C436AC14EF023A.h"
#include "HostPlugins/Zevrane2018Plugin/QXHostImageExchange.h"
#include "Platform/QXFileManager.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace qxhostfilter {

namespace {

using Controller = QXFilterController_C9F8514DB9C8409392C436AC14EF023A;

// Caps each side of the tile that DoPrepare assumes when it works out the memory to ask for.
constexpr int MaxTileSide = 256;
const QString AboutLink = QStringLiteral("https://www.quorbeck.com");

// Once it has run, the library stays loaded: the application object, timers and the
// engine's worker threads it may have started must never lose their code.
void pinLibrary()
{
    // Set before the attempt, so a failed pin is not tried again on a later call.
    static bool pinned = false;
    if (pinned)
        return;
    pinned = true;
    Dl_info self {};
    // The function's own address leads to the path this library was loaded from. RTLD_NOLOAD keeps
    // dlopen from loading a second copy, and RTLD_NODELETE makes later dlclose calls leave the
    // code mapped.
    if (dladdr(reinterpret_cast<void*>(&pinLibrary), &self) && self.dli_fname)
        dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// A host that is no Qt program gets an application object of ours, kept for the
// process's life.
void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // Qt keeps references to argc and argv for the application object's whole life, so they must
    // be static.
    static int argc = 1;
    static char name[] = "Zevrane2018Plugin";
    static char* argv[] = {name, nullptr};
    // Creating a QApplication with no display to connect to would end the host's process, hence
    // the test beforehand.
    const bool display = qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY")
        || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (display)
        new QApplication(argc, argv);
    else
        new QCoreApplication(argc, argv); // no window system: the wait shows no window
}

HandleProcs& handles()
{
    return *gFilterRecord->handleProcs;
}

Handle dataHandle()
{
    return reinterpret_cast<Handle>(*gDataHandle);
}

// Publishes gParams and gData for the rest of the selector. A missing block gives
// filterBadParameters, a lock that yields null gives memFullErr. The caller just returns on false,
// as PluginMain does the unlocking.
bool lockBlocks()
{
    if (!gFilterRecord->parameters || *gDataHandle == 0) {
        *gResult = filterBadParameters;
        return false;
    }
    gParams = reinterpret_cast<Parameters*>(handles().lockProc(gFilterRecord->parameters, true));
    gData = reinterpret_cast<Data*>(handles().lockProc(dataHandle(), true));
    if (!gParams || !gData) {
        *gResult = memFullErr;
        return false;
    }
    return true;
}

void unlockBlocks()
{
    if (!gFilterRecord || !gFilterRecord->handleProcs)
        return;
    if (*gDataHandle != 0)
        handles().unlockProc(dataHandle());
    if (gFilterRecord->parameters)
        handles().unlockProc(gFilterRecord->parameters);
    // Cleared because the addresses hold only while the blocks are locked.
    gParams = nullptr;
    gData = nullptr;
}

void initData(Data* data)
{
    std::memset(data, 0, sizeof(Data));
    // An identity grey ramp: entry 200 becomes 200, 200, 200.
    for (int i = 0; i < 256; ++i)
        data->colorTable[i * 3] = data->colorTable[i * 3 + 1] = data->colorTable[i * 3 + 2] = uint8_t(i);
    data->queryForParameters = true;
    data->proxyScale = 1;
}

// Allocates whichever block is missing, then locks both and fills them with defaults. The result
// cell must hold noErr on entry, since an earlier error skips the filling.
void ensureBlocks()
{
    if (!gFilterRecord->parameters) {
        gFilterRecord->parameters = handles().newProc(int32_t(sizeof(Parameters)));
        if (!gFilterRecord->parameters)
            *gResult = memFullErr;
    }
    if (*gDataHandle == 0) {
        if (Handle h = handles().newProc(int32_t(sizeof(Data))))
            *gDataHandle = reinterpret_cast<intptr_t>(h);
        else
            *gResult = memFullErr;
    }
    // The last default, ignoreSelection 0, makes UpdateImage honour the selection mask.
    if (*gResult == noErr && lockBlocks()) {
        *gParams = {50, 1, 0};
        initData(gData);
    }
}

// A handle's bytes, the handle disposed of afterwards.
QByteArray takeHandle(Handle h)
{
    QByteArray bytes;
    if (!h)
        return bytes;
    const int32_t size = handles().getSizeProc(h);
    // An empty handle, or one that cannot be locked, yields no bytes but is still disposed of
    // below. The bytes are copied out before the unlock, as the pointer is not valid after it.
    if (const char* p = size > 0 ? handles().lockProc(h, false) : nullptr) {
        bytes = QByteArray(p, size);
        handles().unlockProc(h);
    }
    handles().disposeProc(h);
    return bytes;
}

// Callers pass a cell for the kind of value they expect and null for the other. A host without the
// property suite gives an error, which DoStart treats like an absent property.
OSErr getProperty(int32_t key, intptr_t* simple, Handle* complex)
{
    const PropertyProcs* procs = gFilterRecord->propertyProcs;
    if (!procs || !procs->getPropertyProc)
        return errPlugInHostInsufficient;
    return procs->getPropertyProc(kPhotoshopSignature, key, 0, simple, complex);
}

} // namespace

void PluginMain(int16_t selector, FilterRecord* filterRecord, intptr_t* data, int16_t* result)
{
    pinLibrary();
    // About comes with a different record type, so the global stays null and nothing can read it
    // as a FilterRecord.
    gFilterRecord = selector == filterSelectorAbout ? nullptr : filterRecord;
    gDataHandle = data;
    gResult = result;
    if (selector < filterSelectorAbout || selector > filterSelectorFinish)
        return; // not ours: nothing done, the result untouched
    // Must come before the dispatch: the rectangle helpers choose their fields by this flag, and
    // DoPrepare already needs them.
    if (selector != filterSelectorAbout && gFilterRecord->bigDocumentData)
        gFilterRecord->bigDocumentData->PluginUsing32BitCoordinates = 1;
    switch (selector) {
    case filterSelectorAbout:
        QXLOG(QStringLiteral("---> filterSelectorAbout"));
        DoAbout();
        // Leaves without unlockBlocks, as About locks nothing.
        return;
    case filterSelectorParameters:
        QXLOG(QStringLiteral("---> filterSelectorParameters"));
        DoParameters();
        break;
    case filterSelectorPrepare:
        QXLOG(QStringLiteral("---> filterSelectorPrepare"));
        DoPrepare();
        break;
    case filterSelectorStart:
        QXLOG(QStringLiteral("---> filterSelectorStart"));
        DoStart();
        break;
    case filterSelectorContinue:
        QXLOG(QStringLiteral("---> filterSelectorContinue"));
        DoContinue();
        break;
    case filterSelectorFinish:
        QXLOG(QStringLiteral("---> filterSelectorFinish"));
        DoFinish();
        break;
    }
    // Reached after a selector's early returns too, which is why the selectors do not unlock for
    // themselves.
    unlockBlocks();
}

void DoAbout()
{
    ensureApplication();
    // With only a QCoreApplication, widgets cannot be created, so the box is left out.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QMessageBox::about(nullptr, Controller::appName(),
        QStringLiteral("%1\n%2").arg(Controller::appName(), AboutLink));
}

void DoParameters()
{
    ensureBlocks();
}

void DoPrepare()
{
    auto& r = *gFilterRecord;
    // Covers a run that arrives without the blocks the Parameters selector would have made.
    if (!r.parameters || *gDataHandle == 0)
        ensureBlocks();
    if (*gResult != noErr)
        return;
    // Only 8 and 16 bits per sample can go to the application and come back.
    if (r.depth != 8 && r.depth != 16) {
        QXLOG(QStringLiteral("A %1-bit document cannot be handed over").arg(r.depth));
        *gResult = filterBadParameters;
        return;
    }
    r.bufferSpace = 0;
    const VRect filter = filterRect();
    // A selection mask takes space like one more plane.
    const int64_t planes = r.planes + (r.maskData ? 1 : 0);
    // For a 1000 × 200 filter area with three planes and no mask this is 2 * 256 * 200 * 3 =
    // 307200.
    const int64_t wanted = 2 * int64_t(std::min(width(filter), MaxTileSide))
        * std::min(height(filter), MaxTileSide) * planes;
    // The host's offer is only ever lowered; being below maxSpace also guarantees that the value
    // fits in 32 bits.
    if (wanted < r.maxSpace)
        r.maxSpace = int32_t(wanted);
}

void DoStart()
{
    if (!lockBlocks())
        return;
    ensureApplication();

    intptr_t playing = 0;
    const OSErr playError = getProperty(propPlugInIdentifier, &playing, nullptr);
    // Must be called once per run and before the image work: it consumes the descriptor and
    // decides whether the dialog is shown.
    const ScriptPreset preset = ReadScriptParameters();

    std::optional<QString> originalName;
    Handle title = nullptr;
    if (getProperty(propTitle, nullptr, &title) == noErr && title) {
        const QByteArray bytes = takeHandle(title);
        // Latin-1, as the editor's own host encodes the title (Qt has no Mac OS Roman codec).
        if (!bytes.isEmpty())
            originalName = QString::fromLatin1(bytes);
    }
    QByteArray exif;
    Handle exifHandle = nullptr;
    if (getProperty(propEXIFData, nullptr, &exifHandle) == noErr && exifHandle)
        exif = takeHandle(exifHandle);

    // Lives across the round trip, because the fourth plane is set aside here by CreateImage and
    // put back by UpdateImage.
    SideBuffer side;
    const QImage image = CreateImage(&side);
    // The result cell is left as CreateImage set it.
    if (image.isNull())
        return;

    const QString presetPath = Controller::GetTempPresetPath();
    const QByteArray encoded = presetPath.toUtf8();
    // Zeroing supplies the terminator, so at most 255 bytes of path fit. A longer path leaves the
    // field empty, and DoFinish then records nothing.
    std::memset(gData->presetPath, 0, sizeof(gData->presetPath));
    if (encoded.size() < Data::PresetPathSize)
        std::memcpy(gData->presetPath, encoded.constData(), size_t(encoded.size()));
    else
        QXLOG(QStringLiteral("The preset path %1 is too long to keep").arg(presetPath));

    bool wrotePreset = false;
    // The recorded preset is handed over when the host reports a playing plug-in or when no dialog
    // is wanted. An ordinary run with the dialog starts without it.
    if (preset.bytes && ((playError == noErr && playing != 0) || !preset.showDialog) && !presetPath.isEmpty())
        wrotePreset = qxfile::atomicWrite(presetPath, *preset.bytes);

    Controller::Outcome outcome;
    const QImage filtered = CreateFilteredImage(image, imagePropertiesFromFilterRecord(*gFilterRecord), presetPath,
        preset.showDialog, originalName, exif, &outcome);
    // The preset file stays on disk here, since DoFinish still has to read it.
    if (!filtered.isNull()) {
        UpdateImage(filtered, side);
        return;
    }
    // Nothing came back: Finish will not come, so the preset handed over goes now.
    if (wrotePreset)
        QFile::remove(presetPath);
    *gResult = outcome == Controller::Outcome::Unreadable ? OSErr(readErr) : OSErr(userCanceledErr);
}

// Empty rectangles tell the host that no further area is wanted, so it moves on to Finish. Start
// has already gone through the whole filter area with advanceState.
void DoContinue()
{
    const VRect empty {0, 0, 0, 0};
    setInRect(empty);
    setOutRect(empty);
    setMaskRect(empty);
}

void DoFinish()
{
    if (!lockBlocks())
        return;
    // strnlen keeps the read inside the block even if no terminator is found.
    const QString path = QString::fromUtf8(gData->presetPath, int(strnlen(gData->presetPath, Data::PresetPathSize)));
    if (path.isEmpty())
        return;
    QFile file(path);
    // With no preset file there is nothing to record, and the run still counts as done.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    file.close();
    // Once recorded it is not needed again; each run makes a fresh path.
    QFile::remove(path);
    // A failure here is only logged: the pixels are already in the document, and an error in the
    // result cell would reject them.
    const OSErr written = WriteScriptParameters(bytes);
    if (written != noErr)
        QXLOG(QStringLiteral("The preset could not be recorded (%1)").arg(written));
}

ScriptPreset ReadScriptParameters()
{
    ScriptPreset preset;
    PIDescriptorParameters* dp = gFilterRecord->descriptorParameters;
    // With no descriptor the defaults stand: no preset, dialog shown.
    if (!dp || !dp->readDescriptorProcs || !dp->descriptor)
        return preset;
    const ReadDescriptorProcs& read = *dp->readDescriptorProcs;
    // The key list ends with a zero.
    DescriptorKeyID keys[] = {keyPreset, 0};
    PIReadDescriptor token = read.openReadDescriptorProc(dp->descriptor, keys);
    if (!token) {
        preset.showDialog = dp->playInfo == plugInDialogDisplay;
        return preset;
    }
    OSErr error = noErr;
    DescriptorKeyID key = 0;
    DescType type = 0;
    int32_t flags = 0;
    // Stops at the first foreign key or unreadable alias, but keeps preset bytes taken before it.
    // If the key came twice, the later bytes would replace the earlier ones.
    while (read.getKeyProc(token, &key, &type, &flags)) {
        Handle alias = nullptr;
        if (key != keyPreset || read.getAliasProc(token, &alias) != noErr || !alias) {
            error = readErr;
            break;
        }
        preset.bytes = takeHandle(alias);
    }
    if (error != noErr)
        QXLOG(QStringLiteral("The recorded parameters hold more than the preset"));
    const OSErr closed = read.closeReadDescriptorProc(token);
    if (closed != noErr)
        QXLOG(QStringLiteral("Reading the recorded preset ended with %1").arg(closed));
    // The descriptor is the plug-in's to dispose of once read. Clearing the pointer stops
    // WriteScriptParameters from disposing of it a second time.
    handles().disposeProc(dp->descriptor);
    dp->descriptor = nullptr;
    // Any other playInfo value runs without the dialog.
    preset.showDialog = dp->playInfo == plugInDialogDisplay;
    return preset;
}

OSErr WriteScriptParameters(const QByteArray& presetBytes)
{
    PIDescriptorParameters* dp = gFilterRecord->descriptorParameters;
    // A host without scripting is no error; there is simply nowhere to record.
    if (!dp || !dp->writeDescriptorProcs)
        return noErr;
    const WriteDescriptorProcs& write = *dp->writeDescriptorProcs;
    PIWriteDescriptor token = write.openWriteDescriptorProc();
    if (!token)
        return errMissingParameter;
    Handle h = handles().newProc(int32_t(presetBytes.size()));
    if (!h)
        return memFullErr;
    if (char* p = handles().lockProc(h, false)) {
        std::memcpy(p, presetBytes.constData(), size_t(presetBytes.size()));
        handles().unlockProc(h);
    }
    const OSErr put = write.putAliasProc(token, keyPreset, h);
    if (dp->descriptor)
        handles().disposeProc(dp->descriptor);
    // Cleared before the close call, so that a failing close cannot leave a pointer to the
    // disposed handle.
    dp->descriptor = nullptr;
    write.closeWriteDescriptorProc(token, &dp->descriptor);
    dp->recordInfo = plugInDialogOptional;
    handles().disposeProc(h);
    // Reports how storing the preset went; the status of the close call is not looked at.
    return put;
}

} // namespace qxhostfilter
