#pragma once

#include "Frameworks/QXServices/UI/Controls/Formatters/QXFormatter.h"

// Whole numbers for sliders and fields. The multiplier turns the stored value
// into the shown one (0…1 shown as 0…100), and typed text back.
class QXSIntegerFormatter : public QXFormatter {
public:
    double multiplier() const { return m_multiplier; }
    void setMultiplier(double multiplier) { m_multiplier = multiplier == 0 ? 1 : multiplier; }
    QString percentSymbol() const { return m_percentSymbol; }
    void setPercentSymbol(const QString& symbol) { m_percentSymbol = symbol; }
    // Shown as "+12" when set.
    bool showsPlusSign() const { return m_plusSign; }
    void setShowsPlusSign(bool on) { m_plusSign = on; }

    std::optional<QString> stringForObjectValue(const QVariant& value) const override;
    bool getObjectValue(QVariant* value, const QString& string, QString* errorDescription) const override;
    bool isPartialStringValid(
        const QString& partial, QString* newEditingString, QString* errorDescription) const override;

private:
    double m_multiplier = 1;
    QString m_percentSymbol = QStringLiteral("%");
    bool m_plusSign = false;
};
