#pragma once

#include "Frameworks/QXServices/UI/Controls/Formatters/QXSIntegerFormatter.h"

// The integer text followed by the percent symbol: 50 shows as "50%".
class QXPercentFormatter : public QXSIntegerFormatter {
public:
    std::optional<QString> stringForObjectValue(const QVariant& value) const override
    {
        auto text = QXSIntegerFormatter::stringForObjectValue(value);
        if (!text)
            return std::nullopt;
        return *text + percentSymbol();
    }
};
