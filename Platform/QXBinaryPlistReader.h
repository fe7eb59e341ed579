#pragma once

#include "Platform/QXError.h"

#include <QByteArray>
#include <QVariant>

#include <optional>

// Strict reader of binary property lists ("bplist00"). Every offset, length
// and reference is checked against the data; reference cycles, nesting
// deeper than a fixed limit and shared containers that would expand far
// beyond the size of the data are refused. Internal to QXPropertyList.
class QXBinaryPlistReader {
public:
    static bool looksBinary(const QByteArray& data);
    static std::optional<QVariant> read(const QByteArray& data, QXError* error);
};
