#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Turns values into texts and typed texts back into values, and vets text while
// it is typed. Fields use it through QXFormatterValidator.
class QXFormatter {
public:
    virtual ~QXFormatter() = default;

    virtual std::optional<QString> stringForObjectValue(const QVariant& value) const = 0;
    // False when the text is refused; `errorDescription` gets a text when there is one to show.
    virtual bool getObjectValue(QVariant* value, const QString& string, QString* errorDescription) const = 0;
    virtual bool isPartialStringValid(
        const QString& partial, QString* newEditingString, QString* errorDescription) const
    {
        return true;
    }

    // The system beep for refused typing; counted so tests can tell a silent refusal from a loud one.
    static void beep();
    static int beepCount();
};
