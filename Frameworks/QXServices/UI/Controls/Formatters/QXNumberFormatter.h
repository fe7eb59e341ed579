#pragma once

#include "Frameworks/QXServices/UI/Controls/Formatters/QXFormatter.h"

#include <optional>

// A number shown in a printf-style format ("%.2f", "%d %%") after being
// multiplied by `multiplier`. Only one numeric conversion (d, i, f, e, g) with
// flags, width and precision is accepted; any other format shows the rounded
// whole number, so catalogue text can never reach a variadic formatter unchecked.
class QXNumberFormatter : public QXFormatter {
public:
    QString format() const { return m_format; }
    void setFormat(const QString& format);
    double multiplier() const { return m_multiplier; }
    void setMultiplier(double multiplier) { m_multiplier = multiplier; }
    // Whether the format was accepted.
    bool hasValidFormat() const { return m_conversion.has_value(); }

    std::optional<QString> stringForObjectValue(const QVariant& value) const override;
    bool getObjectValue(QVariant* value, const QString& string, QString* errorDescription) const override;

private:
    struct Conversion {
        QString prefix, suffix;
        QChar type;
        int precision = -1;
        int width = 0;
        bool plus = false;
        bool zeroPad = false;
        bool leftAlign = false;
    };
    QString m_format;
    std::optional<Conversion> m_conversion;
    double m_multiplier = 1;
};
