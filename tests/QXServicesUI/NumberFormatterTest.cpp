/*
 * Checks that numbers are scaled by a multiplier and printed through a printf-style format, and
 * that typed text is turned back the other way. A format is accepted only with a single numeric
 * conversion; with others the value still appears, as a rounded whole number.
 */
#include "Frameworks/QXServices/UI/Controls/Formatters/QXNumberFormatter.h"

#include <gtest/gtest.h>

TEST(QXNumberFormatterTest, FormatsOneNumericConversionAndRefusesOtherFormats)
{
    const struct {
        const char* format;
        double multiplier;
        double value;
        const char* text;
        bool valid;
    } cases[] = {
        { "%.2f", 1, 1.234, "1.23", true },
        { "%.1f", 100, 0.255, "25.5", true },
        { "%d %%", 100, 0.5, "50 %", true },
        { "%+d", 1, 7, "+7", true },
        { "x%03d", 1, 7, "x007", true },
        { "%s", 1, 3.6, "4", false },
        { "%.2f %n", 1, 3.6, "4", false },
        { "%f%f", 1, 3.6, "4", false },
    };
    for (const auto& c : cases) {
        QXNumberFormatter formatter;
        formatter.setFormat(QString::fromLatin1(c.format));
        // The value is multiplied before it is printed: 0.255 * 100 gives 25.5 with "%.1f".
        formatter.setMultiplier(c.multiplier);
        EXPECT_EQ(formatter.hasValidFormat(), c.valid) << c.format;
        EXPECT_EQ(formatter.stringForObjectValue(c.value).value_or(QString()), QString::fromLatin1(c.text))
            << c.format;
    }
}

TEST(QXNumberFormatterTest, ReadsTypedTextBackThroughTheMultiplier)
{
    QXNumberFormatter formatter;
    formatter.setFormat(QStringLiteral("%d%%"));
    formatter.setMultiplier(100);
    QVariant value;
    ASSERT_TRUE(formatter.getObjectValue(&value, QStringLiteral("25%"), nullptr));
    // Reading divides by the multiplier: 25 / 100 = 0.25.
    EXPECT_DOUBLE_EQ(value.toDouble(), 0.25);
    QString error;
    EXPECT_FALSE(formatter.getObjectValue(&value, QStringLiteral("abc"), &error));
    EXPECT_FALSE(error.isEmpty());
}
