/*
 * Checks how number fields turn text into values and back, and what they let the user type.
 * Reading may clamp, cut or replace a value, or refuse it with or without an error text; the check
 * made while typing is separate and may also beep. The validator test runs a formatter through
 * Qt's validator interface, where checking and correcting are two steps.
 */
#include "Frameworks/QXServices/UI/Controls/Formatters/QXFormatterValidator.h"
#include "Frameworks/QXServices/UI/Controls/Formatters/QXPercentFormatter.h"
#include "Frameworks/QXServices/UI/Controls/Formatters/QXUnsignedIntegerFormatter.h"

#include <gtest/gtest.h>

namespace {

struct ReadCase {
    const char* text;
    qint64 minimum;
    bool ok;
    // Compared only when the text is accepted; in the refused rows it is a filler.
    qint64 value;
    // Set where a refusal must come with the conversion error. A refused negative number gives
    // none, so an empty error does not mean success.
    bool errorText;
};

TEST(QXUnsignedIntegerFormatter, ReadsTextsAsTheFieldsExpect)
{
    // The implied maximum is the largest 32-bit int, and even a text too long for 64 bits is cut
    // down to it and not refused. "-0.5" passes despite its sign, because cutting the decimals
    // leaves 0.
    const ReadCase cases[] = {
        { "3000000000", 0, true, 2147483647, false }, // above the implied maximum
        { "", 0, true, 42, false }, // the default value
        { "-5", 0, false, 0, false }, // negative: refused without a text
        { "7.9", 0, true, 7, false }, // decimals are cut
        { "abc", 0, false, 0, true }, // no number at all
        { "3", 10, true, 10, false }, // raised to the minimum
        { "3.5", 10, true, 3, false }, // the decimal path keeps it
        { "-0.5", 0, true, 0, false },
        { "99999999999999999999999", 0, true, 2147483647, false },
        { "12a", 0, false, 0, true },
    };
    for (const ReadCase& c : cases) {
        // A new formatter for each row, so that one row's minimum cannot reach the next.
        QXUnsignedIntegerFormatter formatter;
        formatter.defaultValue = 42;
        formatter.minValue = c.minimum;
        QVariant value;
        QString error;
        const bool ok = formatter.getObjectValue(&value, QString::fromUtf8(c.text), &error);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (ok) {
            EXPECT_EQ(value.toLongLong(), c.value) << c.text;
        }
        EXPECT_EQ(!error.isEmpty(), c.errorText) << c.text;
        if (c.errorText) {
            EXPECT_EQ(error, QXUnsignedIntegerFormatter::kConversionError);
        }
    }
}

TEST(QXUnsignedIntegerFormatter, ShownValuesAreClampedLikeTypedOnes)
{
    QXUnsignedIntegerFormatter formatter;
    formatter.maximumValue = 500;
    // The fallback "nil" turns a missing result into a readable mismatch.
    EXPECT_EQ(formatter.stringForObjectValue(QVariant(900)).value_or("nil"), "500");
    EXPECT_EQ(formatter.stringForObjectValue(QVariant(QStringLiteral("12"))).value_or("nil"), "12");
    EXPECT_FALSE(formatter.stringForObjectValue(QVariant(QStringLiteral("x"))).has_value());
    EXPECT_FALSE(formatter.stringForObjectValue(QVariant()).has_value());
}

TEST(QXUnsignedIntegerFormatter, VetsTextWhileTyping)
{
    QXUnsignedIntegerFormatter formatter;
    formatter.maxLength = 4;
    // The count is shared by all formatters and never reset here, so only the difference from this
    // starting point means anything.
    const int beepsBefore = QXFormatter::beepCount();
    EXPECT_TRUE(formatter.isPartialStringValid("", nullptr, nullptr));
    EXPECT_TRUE(formatter.isPartialStringValid("1234", nullptr, nullptr));
    EXPECT_FALSE(formatter.isPartialStringValid("12345", nullptr, nullptr)); // one longer than allowed
    EXPECT_FALSE(formatter.isPartialStringValid("-", nullptr, nullptr));
    EXPECT_TRUE(formatter.isPartialStringValid("0", nullptr, nullptr));
    EXPECT_EQ(QXFormatter::beepCount(), beepsBefore); // all refused silently so far
    // Three characters pass the length limit of 4, so it is the letter that is refused, and that
    // is the one refusal here that beeps.
    EXPECT_FALSE(formatter.isPartialStringValid("12a", nullptr, nullptr));
    EXPECT_EQ(QXFormatter::beepCount(), beepsBefore + 1);
    // The same "0" was accepted above; with the flag set it is refused, but silently, so the count
    // stays one above the start.
    formatter.excludeZero = true;
    EXPECT_FALSE(formatter.isPartialStringValid("0", nullptr, nullptr));
    EXPECT_EQ(QXFormatter::beepCount(), beepsBefore + 1);
}

TEST(QXPercentFormatter, AppendsThePercentSymbol)
{
    QXPercentFormatter formatter;
    QXSIntegerFormatter plain;
    // Compared with the plain formatter's text, so that only the added symbol is tested and not
    // the way digits are written.
    EXPECT_EQ(formatter.stringForObjectValue(50).value_or("nil"), *plain.stringForObjectValue(50) + "%");
    EXPECT_FALSE(formatter.stringForObjectValue(QVariant()).has_value());
    // The multiplier works both ways: 0.25 * 100 is shown as "25%", and "25%" is read back as 25 /
    // 100 = 0.25.
    formatter.setMultiplier(100);
    EXPECT_EQ(formatter.stringForObjectValue(0.25).value_or("nil"), "25%");
    QVariant back;
    ASSERT_TRUE(formatter.getObjectValue(&back, "25%", nullptr));
    EXPECT_DOUBLE_EQ(back.toDouble(), 0.25);
}

TEST(QXFormatterValidator, NormalisesTheFinalText)
{
    auto formatter = std::make_shared<QXUnsignedIntegerFormatter>();
    formatter->maximumValue = 100;
    QXFormatterValidator validator(formatter);
    QString text = "250";
    int position = 0;
    // A number above the maximum is still acceptable while typing; only fixup brings 250 down to
    // 100.
    EXPECT_EQ(validator.validate(text, position), QValidator::Acceptable);
    validator.fixup(text);
    EXPECT_EQ(text, "100");
    QString bad = "1x";
    // Invalid, not Intermediate: a line edit with this validator then refuses the keystroke
    // itself.
    EXPECT_EQ(validator.validate(bad, position), QValidator::Invalid);
}

} // namespace
