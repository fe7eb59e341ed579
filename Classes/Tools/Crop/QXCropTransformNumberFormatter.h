#pragma once

#include "Frameworks/QXServices/UI/Controls/Formatters/QXFormatter.h"

// Whole pixel sizes for the width and height fields of the crop and free-transform bars:
// 1…99999 unless the bar narrows the bounds (the crop bar: 50 … the image side).
class QXCropTransformNumberFormatter : public QXFormatter {
public:
    qint64 minimum() const { return m_minimum; }
    void setMinimum(qint64 minimum) { m_minimum = minimum; }
    qint64 maximum() const { return m_maximum; }
    void setMaximum(qint64 maximum) { m_maximum = maximum; }

    std::optional<QString> stringForObjectValue(const QVariant& value) const override;
    // Empty: the minimum, refused. A whole number: clamped, accepted only when in range. A
    // decimal: clamped and cut to a whole number, always refused. Else the conversion error.
    bool getObjectValue(QVariant* value, const QString& string, QString* errorDescription) const override;
    // Digits only; "-" alone is refused quietly, anything else with the system beep.
    bool isPartialStringValid(const QString& partial, QString* newEditingString, QString* errorDescription) const override;

private:
    qint64 m_minimum = 1;
    qint64 m_maximum = 99999;
};
