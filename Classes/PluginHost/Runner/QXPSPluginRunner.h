#pragma once

#include "Platform/FilterPluginInterface/QXFilterPluginInterface.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The host side of one filter plug-in run, as the helper program runs it: the
// process-wide host record and suites, the image's planes and the result. It
// lives in the helper so that a plug-in that crashes or hangs takes only the
// helper down. One run at a time.
class QXPSPluginRunner {
public:
    // Continue is called while the plug-in asks for pixels, at most this often.
    static constexpr int MaxContinueCalls = 10000;
    static constexpr int32_t Max16BitCoordinate = 32767;

    static QXPSPluginRunner& sharedLauncher();

    // rgbx: width × height pixels of R, G, B and an ignored byte.
    bool loadImage(int32_t width, int32_t height, const QByteArray& rgbx);
    void configureGlobals();
    void configureFilterRecordWithImageSize(
        HandleProcs* handleProcs, PropertyProcs* propertyProcs, SPBasicSuite* basicSuite, BigDocumentStruct* bigDocument);
    // Copies the current output buffer into the result and forgets it.
    void storeOutData();
    void clearMemory();

    // The filtered pixels (the rgbx layout of loadImage), or nothing; error tells why.
    std::optional<QByteArray> filterImage(const QString& libraryPath, const QString& entryName,
        const std::optional<QString>& originalName, const QByteArray& exifData, QString* error);
    // The same once the entry point is known (the loaded library's part is the caller's).
    std::optional<QByteArray> runEntryPoint(QXFilterPluginEntry entry, QString* error);

    // Feeds the plug-in the rectangles it asked for (the advance-state callback).
    OSErr advanceState();

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    const QByteArray& resImageData() const { return m_resImageData; }
    const QByteArray& exifData() const { return m_exifData; }
    void setExifData(const QByteArray& exif) { m_exifData = exif; }

private:
    // The plug-in's rectangle clipped to the image; nothing when it asks for none.
    std::optional<VRect> requestedRect(bool output, OSErr* refusal) const;

    int32_t m_width = 0;
    int32_t m_height = 0;
    QByteArray m_exifData;
    QByteArray m_inR, m_inG, m_inB;
    QByteArray m_inData;
    QByteArray m_outData;
    QByteArray m_resImageData;
    VRect m_outRect {};
    int16_t m_outLoPlane = 0, m_outHiPlane = -1;
    int32_t m_outColumnBytes = 0, m_outPlaneBytes = 0, m_outRowBytes = 0;
};

// The process-wide host state the callbacks reach.
extern FilterRecord gFilterRecord;
extern SPPluginsSuite gPluginsSuite;
extern PSActionDescriptorProcs gActionDescriptorProcs;
extern PSColorSpaceSuite1 gColorSpaceSuite1;
extern PSUIHooksSuite1 gHooksSuite1;
extern QString sOriginalImageName;

// Host callbacks, with the interface's signatures.
Handle newPIHandleProc(int32_t size);
void disposePIHandleProc(Handle h);
int32_t getPIHandleSizeProc(Handle h);
char* lockPIHandleProc(Handle h, Boolean moveHigh);
void unlockPIHandleProc(Handle h);
OSErr getPropertyProc(int32_t signature, int32_t key, int32_t index, intptr_t* simpleProperty, Handle* complexProperty);
OSErr setPropertyProc(int32_t signature, int32_t key, int32_t index, intptr_t simpleProperty, Handle complexProperty);
SPErr acquireSuite(const char* name, int32_t version, const void** suite);
SPErr releaseSuite(const char* name, int32_t version);
OSErr qxAdvanceStateProc();
void qxProgressProc(int32_t done, int32_t total);
Boolean qxTestAbortProc();
OSErr displayPixelsProc(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow, int32_t dstCol, void* context);
