#pragma once

#include "ravx/core/ImageData.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QXIPMask;

// The mask clipboards of the process, one per document (named by the document's history
// identificator), so a mask copied in one document is never offered in another. Kept in
// memory: no other process can read or plant mask data. Thread-safe.
//
// Data of kQXPasteboardTypeImageAlphaData, in the machine's byte order: width and height as
// signed 32-bit integers, then width × height 32-bit float mask values, row after row.
class QXMaskPasteboard {
public:
    static inline const QString kQXPasteboardTypeImageAlphaData = QStringLiteral("QXPasteboardTypeImageAlphaData");
    static constexpr qsizetype kHeaderSize = 8;

    // Drops everything the named pasteboard holds.
    static void clearContents(const QString& name);
    // False (and nothing stored) for an empty name.
    static bool setData(const QString& name, const QByteArray& data, const QString& type);
    static std::optional<QByteArray> dataForType(const QString& name, const QString& type);

    // The clipboard form of a mask buffer; empty for a mask without a complete buffer.
    static QByteArray encodeMask(const QXIPMask& mask);
    // The mask the data holds, when it is exactly a header of two positive sides followed by
    // that many values and the sides equal `expectedSize`; nothing otherwise. Values are clamped
    // to 0…1, not-a-number read as 0.
    static std::shared_ptr<QXIPMask> decodeMask(const QByteArray& data, const ravx::_Size<int>& expectedSize);
};
