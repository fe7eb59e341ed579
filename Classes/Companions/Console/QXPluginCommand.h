#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

class QXUIReactionProtocol;

// One message of the console: what it names, looked up in the command table
// "KeyboardPluginCommands" (type → name → parameters), and how it runs against a
// document's reaction handler. Field types are checked: a field of the wrong type
// counts as absent.
class QXPluginCommand {
public:
    static inline const QString ResourceName = QStringLiteral("KeyboardPluginCommands");
    static inline const QString kType = QStringLiteral("type");
    static inline const QString kName = QStringLiteral("name");
    static inline const QString kIdentifier = QStringLiteral("identifier");
    static inline const QString kDeltaValue = QStringLiteral("deltaValue");
    static inline const QString kCommandParameters = QStringLiteral("commandParameters");
    static inline const QString kCommandType = QStringLiteral("command");
    static inline const QString kReactionID = QStringLiteral("reactionID");
    static inline const QString kEffectID = QStringLiteral("effectID");
    static inline const QString kParameterID = QStringLiteral("parameterID");
    static inline const QString kParamCorrectionValue = QStringLiteral("paramCorrectionValue");
    static inline const QString kParameterType = QStringLiteral("parameterType");
    static inline const QString kParam = QStringLiteral("param");

    // The shipped command table.
    static const QVariantMap& commandTable();

    // Nothing (and the parser's error logged) when the text is not a JSON object.
    static std::optional<QXPluginCommand> commandFromJSON(const QString& json,
        std::shared_ptr<QXUIReactionProtocol> reaction, const QVariantMap& table = commandTable());
    static std::optional<QXPluginCommand> commandFromJSONData(const QByteArray& data,
        std::shared_ptr<QXUIReactionProtocol> reaction, const QVariantMap& table = commandTable());

    QByteArray jsonData() const;
    QString json() const { return QString::fromUtf8(jsonData()); }

    QString type() const;
    void setType(const QString& type) { m_message.insert(kType, type); }
    QString name() const;
    void setName(const QString& name) { m_message.insert(kName, name); }
    QVariant identifier() const { return m_message.value(kIdentifier); }
    void setIdentifier(const QVariant& identifier);
    // A number, or a text that holds one; nothing otherwise.
    std::optional<double> deltaValue() const;
    void setDeltaValue(const QVariant& value);

    QVariantMap commandParams() const;
    QString reactionID() const;
    QString effectdentifier() const;
    QString parameterIdentifier() const;
    double paramCorrectionValue() const;
    bool isComand() const { return type() == kCommandType; }
    // The converted argument of the message, else the table's fixed one.
    QVariant commandParameter() const;
    QVariant jsonCommandParameter() const;

    void executeCommand() const { executeCommandWithReaction(m_reaction.get()); }
    void executeCommandWithReaction(QXUIReactionProtocol* reaction) const;

private:
    QString stringOf(const QVariantMap& map, const QString& key) const;

    QVariantMap m_message;
    QVariantMap m_table;
    std::shared_ptr<QXUIReactionProtocol> m_reaction;
};
