/*
 * Turns the bytes of an XML property list into a QVariant tree by recursive descent over one
 * QXmlStreamReader. The run step reads the document, then checks what follows the value; value
 * dispatches on the tag, and dictionary and array call back into it one level deeper. The helpers
 * share the stream position and the first failure reason, so call order matters: a value is read
 * while the reader stands on its start element and leaves it on the matching end element. A
 * failure at any depth comes back as an empty optional, and run turns it into one QXError.
 */
#include "Platform/QXXmlPlistReader.h"

#include "Platform/QXPropertyList.h"

#include <QDateTime>
#include <QObject>
#include <QRegularExpression>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

namespace {

// The root value has depth 0, so depth 512 is still read and 513 is refused. Each level costs
// several nested calls, and the limit keeps deep input from exhausting the stack.
constexpr int MaxDepth = 512;

// Holds the state of a single pass: the stream only moves forward, so a Reader serves one run.
class Reader {
public:
    explicit Reader(const QByteArray& data)
        : m_xml(data)
    { }

    // Writes to error only on failure; a successful read leaves it untouched.
    std::optional<QVariant> run(QXError* error)
    {
        std::optional<QVariant> result = document();
        if (result && !m_xml.atEnd()) {
            // Only comments, processing instructions and space may follow.
            while (!m_xml.atEnd()) {
                // A second root element makes the stream itself report an error, which ends this
                // loop and is picked up by the check below it.
                const auto token = m_xml.readNext();
                if (token == QXmlStreamReader::StartElement
                    || (token == QXmlStreamReader::Characters && !m_xml.isWhitespace())) {
                    result.reset();
                    fail(QObject::tr("content after the end"));
                    break;
                }
            }
            if (m_xml.hasError() && m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
                result.reset();
                fail(m_xml.errorString());
            }
        }
        // An XML error that left no reason of its own is reported as "damaged XML".
        if (!result)
            QXError::assign(error,
                QXError(QXPropertyList::ErrorDomain, QXPropertyList::NotAPropertyList,
                    QObject::tr("The data is not a valid property list (%1).")
                        .arg(m_why.isEmpty() ? QObject::tr("damaged XML") : m_why)));
        return result;
    }

private:
    QXmlStreamReader m_xml;
    // Empty until something fails. Since nextElement answers false both at a normal end and on a
    // failure, callers look here to tell the two apart.
    QString m_why;

    // The first reason is kept because it lies closest to the cause: callers further up may report
    // a vaguer one, such as "no value" after "stray text". Returning nullopt lets a caller fail
    // and return in one statement.
    std::nullopt_t fail(const QString& why)
    {
        if (m_why.isEmpty())
            m_why = why;
        return std::nullopt;
    }

    // The next start element, skipping space, comments and the DTD; false at an
    // end element or on an error.
    bool nextElement()
    {
        // A parse error also makes atEnd true, so the loop stops there and the final false leaves
        // the error for the caller to find in the stream.
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
            case QXmlStreamReader::EndDocument:
                return false;
            case QXmlStreamReader::Characters:
                if (!m_xml.isWhitespace()) {
                    fail(QObject::tr("stray text"));
                    return false;
                }
                break;
            case QXmlStreamReader::DTD:
                // Ours never declare entities; declared ones are a way to
                // pull in files or blow up the size.
                if (!m_xml.entityDeclarations().isEmpty()) {
                    fail(QObject::tr("entity declarations"));
                    return false;
                }
                break;
            case QXmlStreamReader::EntityReference:
                fail(QObject::tr("unknown entity"));
                return false;
            default:
                break;
            }
        }
        return false;
    }

    // Accepts both a plist element around exactly one value and a bare value as the root.
    // Attributes of the plist element, its version included, are not looked at.
    std::optional<QVariant> document()
    {
        if (!nextElement())
            return fail(m_xml.hasError() ? m_xml.errorString() : QObject::tr("no value"));
        if (m_xml.name() != u"plist")
            return value(0); // a bare value without the plist wrapper
        if (!nextElement())
            return fail(m_xml.hasError() ? m_xml.errorString() : QObject::tr("no value"));
        std::optional<QVariant> result = value(0);
        if (!result)
            return std::nullopt;
        // True here means a second value before the closing plist tag. False is a proper end only
        // if neither m_why nor the stream holds an error, hence the two checks that follow.
        if (nextElement())
            return fail(QObject::tr("more than one value"));
        if (!m_why.isEmpty())
            return std::nullopt;
        if (m_xml.hasError())
            return fail(m_xml.errorString());
        return result;
    }

    // Reads up to the matching end tag. A child element counts as an error, so markup inside a
    // string or number is refused and not flattened into its text.
    std::optional<QString> text()
    {
        const QString content = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError()) {
            fail(m_xml.errorString());
            return std::nullopt;
        }
        return content;
    }

    // Called on a start element; leaves the reader on its end element.
    std::optional<QVariant> value(int depth)
    {
        if (depth > MaxDepth)
            return fail(QObject::tr("nested too deeply"));
        const QString tag = m_xml.name().toString();
        if (tag == u"dict")
            return dictionary(depth);
        if (tag == u"array")
            return array(depth);
        // Both <true/> and <true> </true> are accepted; the content is still read so that the
        // reader ends on the closing tag.
        if (tag == u"true" || tag == u"false") {
            std::optional<QString> content = text();
            if (!content)
                return std::nullopt;
            if (!content->trimmed().isEmpty())
                return fail(QObject::tr("text inside a flag"));
            return QVariant(tag == u"true");
        }
        // Everything left is a scalar, so the text is taken before the tag is judged. An unknown
        // element with children therefore fails on its child, not as an unknown element.
        std::optional<QString> content = text();
        if (!content)
            return std::nullopt;
        if (tag == u"string" || tag == u"key")
            return QVariant(*content);
        if (tag == u"integer")
            return integer(content->trimmed());
        if (tag == u"real")
            return real(content->trimmed());
        if (tag == u"date")
            return date(content->trimmed());
        // Not trimmed here, because data strips whitespace throughout the text, line breaks inside
        // it included.
        if (tag == u"data")
            return data(*content);
        return fail(QObject::tr("unknown element <%1>").arg(tag));
    }

    // Expects strict pairs of key and value until the closing tag; an empty dictionary gives an
    // empty map.
    std::optional<QVariant> dictionary(int depth)
    {
        QVariantMap map;
        while (nextElement()) {
            if (m_xml.name() != u"key")
                return fail(QObject::tr("a dictionary entry without a key"));
            std::optional<QString> key = text();
            if (!key)
                return std::nullopt;
            if (!nextElement())
                return fail(m_xml.hasError() ? m_xml.errorString() : QObject::tr("a key without a value"));
            std::optional<QVariant> item = value(depth + 1);
            if (!item)
                return std::nullopt;
            // A repeated key replaces the earlier entry, so the last one wins.
            map.insert(*key, std::move(*item));
        }
        // The loop also ends on stray text or damaged XML; without these checks a half-read
        // dictionary would pass as complete.
        if (!m_why.isEmpty())
            return std::nullopt;
        if (m_xml.hasError())
            return fail(m_xml.errorString());
        return QVariant(map);
    }

    // Keeps document order, and like dictionary it must rule out a failure once the loop ends.
    std::optional<QVariant> array(int depth)
    {
        QVariantList list;
        while (nextElement()) {
            std::optional<QVariant> item = value(depth + 1);
            if (!item)
                return std::nullopt;
            list.append(std::move(*item));
        }
        if (!m_why.isEmpty())
            return std::nullopt;
        if (m_xml.hasError())
            return fail(m_xml.errorString());
        return QVariant(list);
    }

    // Takes decimal with an optional sign, or unsigned hexadecimal after 0x. Hexadecimal wraps as
    // well: 0xFFFFFFFFFFFFFFFF becomes -1. Empty text fails the conversion and is refused.
    std::optional<QVariant> integer(const QString& content)
    {
        bool ok = false;
        qint64 number = 0;
        if (content.startsWith(u"0x") || content.startsWith(u"0X"))
            number = qint64(content.mid(2).toULongLong(&ok, 16));
        else if (content.startsWith(u'-'))
            number = content.toLongLong(&ok, 10);
        else {
            // Values beyond the signed range wrap, as the binary form stores them.
            const QString digits = content.startsWith(u'+') ? content.mid(1) : content;
            // 18446744073709551615 fits in 64 unsigned bits and becomes -1; one more overflows,
            // clears ok and is refused.
            number = qint64(digits.toULongLong(&ok, 10));
        }
        if (!ok)
            return fail(QObject::tr("bad integer “%1”").arg(content.left(40)));
        return QVariant(number);
    }

    std::optional<QVariant> real(const QString& content)
    {
        const QString lower = content.toLower();
        if (lower == u"nan")
            return QVariant(std::numeric_limits<double>::quiet_NaN());
        if (lower == u"inf" || lower == u"+inf" || lower == u"infinity" || lower == u"+infinity")
            return QVariant(std::numeric_limits<double>::infinity());
        if (lower == u"-inf" || lower == u"-infinity")
            return QVariant(-std::numeric_limits<double>::infinity());
        bool ok = false;
        const double number = content.toDouble(&ok);
        if (!ok)
            return fail(QObject::tr("bad real “%1”").arg(content.left(40)));
        return QVariant(number);
    }

    // Only UTC dates ending in Z are taken. The pattern checks the shape and the Qt types check
    // the ranges, so 2023-02-30 matches but is refused as a day.
    std::optional<QVariant> date(const QString& content)
    {
        static const QRegularExpression pattern(QStringLiteral(
            "\\A(-?\\d{4,})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,9}))?Z\\z"));
        const QRegularExpressionMatch match = pattern.match(content);
        if (!match.hasMatch())
            return fail(QObject::tr("bad date “%1”").arg(content.left(40)));
        const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        // The fraction is cut or padded to milliseconds: ".5" becomes "500" and gives 500, while
        // ".1234567" becomes "123".
        const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(),
            match.captured(7).isEmpty() ? 0 : match.captured(7).left(3).leftJustified(3, u'0').toInt());
        const QDateTime result(day, time, QTimeZone::utc());
        if (!day.isValid() || !time.isValid() || !result.isValid())
            return fail(QObject::tr("bad date “%1”").arg(content.left(40)));
        return QVariant(result);
    }

    std::optional<QVariant> data(const QString& content)
    {
        // Characters outside Latin-1 turn into question marks, which are not Base64, so the
        // decoder refuses them.
        QByteArray base64 = content.toLatin1();
        // Property lists usually wrap and indent their Base64, and the strict decoding below would
        // stop at the first space or line break.
        base64.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
        auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return fail(QObject::tr("bad Base64 data"));
        return QVariant(*decoded);
    }
};

} // namespace

std::optional<QVariant> QXXmlPlistReader::read(const QByteArray& data, QXError* error)
{
    return Reader(data).run(error);
}
