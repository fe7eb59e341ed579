#pragma once

#include "Platform/QXError.h"

#include <QByteArray>
#include <QVariant>

#include <optional>

// Reader of XML property lists over QXmlStreamReader: no external entities,
// bounded nesting, strict integers, reals, dates and Base64. Internal to
// QXPropertyList.
class QXXmlPlistReader {
public:
    static std::optional<QVariant> read(const QByteArray& data, QXError* error);
};
