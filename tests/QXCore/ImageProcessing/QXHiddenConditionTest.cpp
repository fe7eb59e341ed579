/*
 * Checks the small condition language that decides whether a parameter is hidden. A text is parsed
 * once into a condition, which is then evaluated either against a lookup function or against a
 * live effect. The tests cover accepted texts, refused texts, and the provider, which filters
 * conditions while it builds an effect.
 */
#include "EffectTestSupport.h"
#include "LayerTestSupport.h"

#include "QXCore/ImageProcessing/Effects/QXHiddenCondition.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

// Builds a lookup from keys such as "a.value". The table is captured by value, so the returned
// function stays usable after the argument is gone. An unknown key gives no value rather than 0,
// which the cases with "missing" depend on.
QXHiddenCondition::Lookup values(const QHash<QString, double>& table)
{
    return [table](const QString& parameter, const QString& property) -> std::optional<double> {
        const QString key = parameter + QLatin1Char('.') + property;
        if (!table.contains(key))
            return std::nullopt;
        return table.value(key);
    };
}

} // namespace

TEST(QXHiddenConditionTest, EvaluatesComparisonsJoinedByAndOrNot)
{
    const auto lookup = values({ { "a.value", 6 }, { "b.value", 0 }, { "c.defaultValue", 3 } });
    // A comparison with a missing value is false even against 0, so putting NOT in front makes it
    // true. The cases also show that = equals ==, that <> equals !=, and that a number may stand
    // on the left: with a.value at 6, "5 < a.value" holds.
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        { "a.value > 5 AND b.value == 0", true },
        { "a.value > 5 AND b.value != 0", false },
        { "a.value < 5 OR b.value = 0", true },
        { "NOT (a.value >= 6)", false },
        { "!(a.value <= 5) && (b.value <> 1 || c.defaultValue > 9)", true },
        { "5 < a.value", true },
        { "a.value == -6", false },
        { "missing.value == 0", false },
        { "NOT missing.value == 0", true },
    };
    for (const auto& c : cases) {
        QString error;
        const auto condition = QXHiddenCondition::parse(QString::fromLatin1(c.text), &error);
        // A failed parse ends the test with the parser's own message, before the condition is
        // dereferenced.
        ASSERT_TRUE(condition) << c.text << ": " << error.toStdString();
        EXPECT_EQ(condition->evaluate(lookup), c.expected) << c.text;
    }
}

TEST(QXHiddenConditionTest, RefusesEverythingOutsideTheGrammar)
{
    // A comparison needs one parameter with a numeric property and one number, so "a.value" alone,
    // "a > 5", "1 == 1" and the empty text all fail. Each refusal must also fill in the error
    // text.
    for (const char* text : { "FUNCTION(a.value, 'x')", "a.value > 5 AND", "a.value", "a > 5", "a.name == 3",
             "a.value == b.value.c", "SUBQUERY(a, $x, $x.value > 1).@count > 0", "a.value > 'text'", "1 == 1",
             "(a.value > 1", "a.value ~ 2", "" }) {
        QString error;
        EXPECT_FALSE(QXHiddenCondition::parse(QString::fromLatin1(text), &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}

TEST(QXHiddenConditionTest, TheCatalogueKeepsGoodConditionsAndDropsOthersAtLoad)
{
    layertest::useSourceResources();
    effecttest::registerTestEffects();
    const QXIPEffectsProvider provider(QVariantMap {});
    const QVariantMap entry {
        { "Identifier", effecttest::kTestEffectID },
        { "Parameters",
            QVariantMap {
                { "Amount",
                    QVariantMap { { "hiddenCondition", "Strength.value > 0.7 AND Label.value == 0" } } },
                { "Curve", QVariantMap { { "hiddenCondition", "FUNCTION(Amount.value)" } } } } },
    };
    // A bad condition must not cost the whole effect: the effect is still made, and only Curve's
    // condition ends up empty.
    const auto effect = provider.makeEffectWithEffectInfo(entry);
    ASSERT_TRUE(effect);
    const auto amount = effect->parameterWithIdentifier("Amount");
    EXPECT_EQ(amount->hiddenCondition(), QStringLiteral("Strength.value > 0.7 AND Label.value == 0"));
    EXPECT_TRUE(effect->parameterWithIdentifier("Curve")->hiddenCondition().isEmpty()) << "refused at load";

    const auto condition = QXHiddenCondition::parse(amount->hiddenCondition());
    ASSERT_TRUE(condition);
    // 0.5 > 0.7 is false, so the AND fails although Label is 0. Raising Strength to 0.9 makes both
    // sides true, and the same parsed condition must see the new value.
    EXPECT_FALSE(condition->evaluate(*effect)) << "Strength starts at 0.5";
    effect->parameterWithIdentifier("Strength")->setValue(0.9);
    EXPECT_TRUE(condition->evaluate(*effect));
}
