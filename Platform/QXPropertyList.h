#pragma once

#include "Platform/QXError.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

// Property lists (XML and binary) to and from QVariant over libplist.
// Values: QVariantMap (written with keys in sorted order), QVariantList,
// QString, bool, integers (qint64/int/quint64), double, QByteArray, QDateTime.
// Booleans stay bool, integers stay qint64 (quint64 above its range) and
// reals stay double on the way back.
class QXPropertyList {
public:
    enum class Format { Xml, Binary };

    static inline const QString ErrorDomain = QStringLiteral("QXPropertyListErrorDomain");
    enum ErrorCode : qint64 { NotAPropertyList = 1, UnsupportedValue = 2, FileError = 3 };

    // Either format, recognised by content.
    static std::optional<QVariant> read(const QByteArray& data, QXError* error = nullptr);
    static std::optional<QVariant> readFile(const QString& path, QXError* error = nullptr);
    // Empty on a value that cannot be written (see isWritable()). XML keeps
    // dates to the second, binary to the millisecond.
    static QByteArray write(const QVariant& value, Format format = Format::Xml);
    // Atomic: a failure leaves any old file whole.
    static bool writeFile(
        const QString& path, const QVariant& value, Format format = Format::Xml, QXError* error = nullptr);
    // True when every nested value is of a type listed above and its text can
    // be carried by that form: no NUL anywhere; in XML no other control
    // characters than tab, line feed and carriage return.
    static bool isWritable(const QVariant& value, Format format = Format::Binary);
};
