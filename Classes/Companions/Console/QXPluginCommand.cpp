/*
 * Parses one JSON message, finds its entry in the command table by type and name, and turns both
 * into a call on a reaction handler. The message supplies what varies, such as the dial's delta or
 * a text argument, while the table supplies the reaction or effect identifiers, the argument's
 * type and its fallback. executeCommandWithReaction() brings these together: a command passes its
 * parameter on, and any other type is treated as a dial whose delta is scaled first. Lookups are
 * made afresh at each call, so the setters take effect at once.
 */
#include "Classes/Companions/Console/QXPluginCommand.h"

#include "Classes/Companions/Console/QXConsoleResources.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSizeF>

namespace {

// The leading integer of a text, as the platform reads one ("12px" is 12, none is 0).
qint64 integerValueOf(const QString& text)
{
    // Only the start of the text is read, so "12.9" gives 12. Digits too large for 64 bits give 0,
    // as toLongLong() fails.
    static const QRegularExpression leading(QStringLiteral("^\\s*([-+]?\\d+)"));
    const QRegularExpressionMatch match = leading.match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// "{w, h}", the brace form of a size.
std::optional<QSizeF> sizeFromString(const QString& text)
{
    // "{640, 480}" gives 640 by 480. The pattern is not anchored at the end, so text after the
    // closing brace is ignored.
    static const QRegularExpression brace(
        QStringLiteral("^\\s*\\{\\s*([-+]?[0-9]*\\.?[0-9]+(?:[eE][-+]?\\d+)?)\\s*,\\s*([-+]?[0-9]*\\.?[0-9]+(?:[eE][-+]?\\d+)?)\\s*\\}"));
    const QRegularExpressionMatch match = brace.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble());
}

std::optional<double> numberOf(const QVariant& value)
{
    // Booleans, lists and maps are not numbers here, although QVariant could convert some of them.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        // The whole trimmed text must be a number: " 1.5 " gives 1.5, but "12px" gives nothing,
        // unlike in integerValueOf().
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok ? std::optional<double>(number) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

const QVariantMap& QXPluginCommand::commandTable()
{
    static const QVariantMap table = qxconsole::resourceDictionary(ResourceName);
    return table;
}

std::optional<QXPluginCommand> QXPluginCommand::commandFromJSON(
    const QString& json, std::shared_ptr<QXUIReactionProtocol> reaction, const QVariantMap& table)
{
    return commandFromJSONData(json.toUtf8(), std::move(reaction), table);
}

std::optional<QXPluginCommand> QXPluginCommand::commandFromJSONData(
    const QByteArray& data, std::shared_ptr<QXUIReactionProtocol> reaction, const QVariantMap& table)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        QXLOG(error.errorString());
        return std::nullopt;
    }
    // Valid JSON with an array at its root ends here, without a log entry.
    if (!document.isObject())
        return std::nullopt;
    QXPluginCommand command;
    command.m_message = document.object().toVariantMap();
    command.m_table = table;
    command.m_reaction = std::move(reaction);
    return command;
}

QByteArray QXPluginCommand::jsonData() const
{
    return QJsonDocument(QJsonObject::fromVariantMap(m_message)).toJson(QJsonDocument::Compact);
}

QString QXPluginCommand::stringOf(const QVariantMap& map, const QString& key) const
{
    const QVariant value = map.value(key);
    // The type is tested first because toString() would turn a number such as 5 into "5".
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString QXPluginCommand::type() const
{
    return stringOf(m_message, kType);
}

QString QXPluginCommand::name() const
{
    return stringOf(m_message, kName);
}

void QXPluginCommand::setIdentifier(const QVariant& identifier)
{
    // An invalid value leaves the earlier identifier in place; it does not remove it.
    if (identifier.isValid())
        m_message.insert(kIdentifier, identifier);
}

std::optional<double> QXPluginCommand::deltaValue() const
{
    return numberOf(m_message.value(kDeltaValue));
}

void QXPluginCommand::setDeltaValue(const QVariant& value)
{
    if (value.isValid())
        m_message.insert(kDeltaValue, value);
}

QVariantMap QXPluginCommand::commandParams() const
{
    // Two steps, type and then name: a message of type "command" named "undo" reads
    // table["command"]["undo"]. A miss at either step gives an empty map, which makes the
    // identifiers below empty.
    const QVariant group = m_table.value(type());
    if (group.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariant entry = group.toMap().value(name());
    return entry.typeId() == QMetaType::QVariantMap ? entry.toMap() : QVariantMap();
}

QString QXPluginCommand::reactionID() const
{
    return stringOf(commandParams(), kReactionID);
}

QString QXPluginCommand::effectdentifier() const
{
    return stringOf(commandParams(), kEffectID);
}

QString QXPluginCommand::parameterIdentifier() const
{
    return stringOf(commandParams(), kParameterID);
}

double QXPluginCommand::paramCorrectionValue() const
{
    // A missing or unreadable factor becomes 1, which leaves the delta unchanged, while an
    // explicit 0 is kept.
    return numberOf(commandParams().value(kParamCorrectionValue)).value_or(1.0);
}

QVariant QXPluginCommand::jsonCommandParameter() const
{
    const QString parameterType = stringOf(commandParams(), kParameterType);
    const QVariant argument = m_message.value(kCommandParameters);
    // The argument counts only if the table names a type for it and the message sends it as text.
    if (parameterType.isEmpty() || argument.typeId() != QMetaType::QString)
        return {};
    const QString text = argument.toString();
    if (parameterType == QLatin1String("NSSize")) {
        const auto size = sizeFromString(text);
        return size ? QVariant(*size) : QVariant();
    }
    // Text without digits becomes 0, which is still a valid QVariant, so the table's fixed
    // parameter is not used. A malformed size gives an invalid one and does fall back to it.
    if (parameterType == QLatin1String("NSInteger"))
        return QVariant(integerValueOf(text));
    if (parameterType == QLatin1String("NSString"))
        return text;
    return {};
}

QVariant QXPluginCommand::commandParameter() const
{
    const QVariant converted = jsonCommandParameter();
    return converted.isValid() ? converted : commandParams().value(kParam);
}

void QXPluginCommand::executeCommandWithReaction(QXUIReactionProtocol* reaction) const
{
    if (!reaction)
        return;
    const QString identifier = reactionID();
    if (isComand()) {
        // A command needs a reactionID; an entry with only an effectID does nothing here.
        if (!identifier.isEmpty())
            reaction->reactionIdentifierWithObject(identifier, commandParameter());
        return;
    }
    // A dial: its turn in single precision, as the console means it.
    const float delta = float(deltaValue().value_or(0));
    if (!identifier.isEmpty()) {
        // The parameter is the step for one unit of delta: 0.5 with a delta of 3 sends 1.5. A
        // parameter that is no number counts as 0, so 0 is sent.
        const float value = float(numberOf(commandParameter()).value_or(0)) * delta;
        reaction->reactionIdentifierWithObject(identifier, double(value));
        return;
    }
    // Without a reactionID the dial changes an effect's parameter: a delta of 2 with a correction
    // of 0.5 sends 1.
    reaction->reactionEffectIdentifier(effectdentifier(), parameterIdentifier(), double(delta) * paramCorrectionValue());
}
