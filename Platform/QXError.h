#pragma once

#include <QString>

// One error value for every failure that crosses an interface: a domain, a
// code and a text fit to show the user. Default-constructed means "no error".
class QXError {
public:
    QXError() = default;
    QXError(QString domain, qint64 code, QString localizedDescription)
        : m_domain(std::move(domain)), m_code(code), m_description(std::move(localizedDescription))
    {
    }

    bool isError() const { return !m_domain.isEmpty() || m_code != 0; }
    explicit operator bool() const { return isError(); }

    const QString& domain() const { return m_domain; }
    qint64 code() const { return m_code; }
    const QString& localizedDescription() const { return m_description; }

    bool operator==(const QXError&) const = default;

    // Sets *out when the caller asked for the error; convenient in "QXError* error" APIs.
    static void assign(QXError* out, QXError value)
    {
        if (out)
            *out = std::move(value);
    }

private:
    QString m_domain;
    qint64 m_code = 0;
    QString m_description;
};
