#pragma once

#include "Frameworks/QXServices/UI/Controls/Formatters/QXFormatter.h"

#include <QValidator>

#include <memory>

// Puts a formatter behind a line edit: refused partial text is rejected as it
// is typed, and the final text is normalised through the formatter.
class QXFormatterValidator : public QValidator {
public:
    QXFormatterValidator(std::shared_ptr<QXFormatter> formatter, QObject* parent = nullptr)
        : QValidator(parent)
        , m_formatter(std::move(formatter))
    { }

    State validate(QString& input, int&) const override
    {
        if (!m_formatter->isPartialStringValid(input, nullptr, nullptr))
            return Invalid;
        return m_formatter->getObjectValue(nullptr, input, nullptr) ? Acceptable : Intermediate;
    }

    void fixup(QString& input) const override
    {
        QVariant value;
        if (m_formatter->getObjectValue(&value, input, nullptr))
            if (auto text = m_formatter->stringForObjectValue(value))
                input = *text;
    }

    QXFormatter& formatter() const { return *m_formatter; }

private:
    std::shared_ptr<QXFormatter> m_formatter;
};
