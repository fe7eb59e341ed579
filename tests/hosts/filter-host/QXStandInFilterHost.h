#pragma once

#include "Platform/FilterPluginInterface/QXFilterPluginInterface.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// A host as a filter plug-in meets it: it holds a document in planes (8, 16 or 32
// bits; 16-bit samples run 0…32768), hands them out tile by tile through
// advanceState, takes the output back, answers the properties 'plip', 'titl' and
// 'EXIF', and keeps the filter's scripting descriptor between runs (record and
// replay). One run at a time, on the calling thread.
class QXStandInFilterHost {
public:
    struct Options {
        int width = 8, height = 8, planes = 3, depth = 8;
        int16_t imageMode = plugInModeRGBColor;
        int tileWidth = 256, tileHeight = 256;
        // One byte per pixel, 0 = not selected; the filter rectangle is its bounding box.
        std::vector<uint8_t> mask;
        bool offer32BitCoordinates = true;
        bool callParameters = true;
        intptr_t playInProgress = 0;
        bool playInProgressReadable = true;
        std::optional<QByteArray> title;
        QByteArray exif;
        QByteArray iccProfile;
        int32_t resolution = 72 << 16;
        int16_t playInfo = plugInDialogDisplay;
        bool scripting = true;
        // A descriptor of the form the host keeps (see descriptorWith).
        std::optional<QByteArray> descriptor;
    };

    // Which selectors ran, and the first non-zero answer (0 when all succeeded).
    struct Run {
        std::vector<int16_t> selectors;
        int16_t result = 0;
        int continueCalls = 0;
        int progressCalls = 0;
        QString error; // the host's own trouble (bundle, entry point)
    };

    explicit QXStandInFilterHost(const Options& options);

    // Plane p's sample at (x, y), as stored (0…255, 0…32768, or float bits).
    uint32_t sample(int plane, int x, int y) const;
    void setSample(int plane, int x, int y, uint32_t value);

    Run run(const QString& bundlePath);
    // The bundle's entry point, loaded (and kept loaded) the way run() loads it.
    static QXFilterPluginEntry loadEntry(const QString& bundlePath, QString* error);
    // The same with an entry point already at hand.
    Run runEntry(QXFilterPluginEntry entry);
    // Calls one selector with this host's record (for selector-level checks).
    int16_t call(QXFilterPluginEntry entry, int16_t selector);

    FilterRecord& record() { return m_record; }
    // The descriptor the last run recorded (empty when none).
    QByteArray recordedDescriptor() const;
    // The bytes of a descriptor holding the given (key, alias bytes) items in order.
    static QByteArray descriptorWith(const std::vector<std::pair<DescriptorKeyID, QByteArray>>& items);
    static std::vector<std::pair<DescriptorKeyID, QByteArray>> itemsOf(const QByteArray& descriptor);
    // The filter rectangle: the mask's bounding box, else the whole image.
    VRect filterRect() const { return m_filter; }

    // The host image written as planes, one after the other, for the program's caller.
    QByteArray planesBytes() const;

private:
    friend struct QXStandInFilterHostCallbacks;
    OSErr advanceState();
    void storeOutput();
    void prepareRecord();
    void takeRect(const VRect& asked, VRect* clipped) const;

    Options m_options;
    int m_bytes;
    std::vector<QByteArray> m_planes;
    VRect m_filter {};
    FilterRecord m_record {};
    BigDocumentStruct m_big {};
    HandleProcs m_handleProcs {};
    PropertyProcs m_propertyProcs {};
    PIDescriptorParameters m_descriptorParameters {};
    ReadDescriptorProcs m_readProcs {};
    WriteDescriptorProcs m_writeProcs {};
    QByteArray m_inBuffer, m_outBuffer, m_maskBuffer;
    VRect m_outRect {};
    int16_t m_outLo = 0, m_outHi = -1;
    Handle m_parameters = nullptr;
    intptr_t m_data = 0;
    int m_progressCalls = 0;
};
