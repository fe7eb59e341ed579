/*
 * Checks the strip that reports a bracket set's exposure range and image count. One test hands
 * lists of EV values straight to a fresh strip and reads back the label's text, its hidden state
 * and the gap before it; the other asks for the image count with no document attached.
 */
#include "Classes/HDR/Info/QXVtrInfoViewController.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <limits>

namespace {

TEST(BracketInfoStrip, ShowsTheExposureRangeOnlyWhenTheBracketsDiffer)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // The middle figure is the mean, not the middle value: (-3 - 1.5 + 0.5) / 3 = -1.33, shown as
    // -1.3. An empty text marks a row where the label has to fold away.
    struct Case {
        const char* name;
        std::optional<QList<double>> values;
        bool shown;
        QString text;
    } cases[] = {
        { "a stop apart", QList<double> { -2, 0, 2 }, true, QStringLiteral("EV  -2.0....0.0....+2.0") },
        { "negative average", QList<double> { -3, -1.5, 0.5 }, true, QStringLiteral("EV  -3.0....-1.3....+0.5") },
        { "within a tenth", QList<double> { 0.01, 0.05, 0.09 }, false, {} },
        { "one value", QList<double> { 1.5 }, false, {} },
        { "no values", std::nullopt, false, {} },
        { "unbounded", QList<double> { -1, infinity }, false, QStringLiteral("EV  -1.0....+inf") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QXVtrInfoViewController strip;
        strip.setupEVTextFieldForHDRValues(c.values);
        // isHidden reads the label's own flag; isVisible would stay false here, as the strip is
        // not put on screen.
        EXPECT_EQ(!strip.evLabel()->isHidden(), c.shown);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(strip.evLabel()->text(), c.text);
        }
        // Folded away: the gap before it closes too (an unbounded range only changes its text).
        if (c.text.isEmpty()) {
            EXPECT_EQ(strip.evLeadingConstraint(), -strip.evLabel()->width());
        }
    }
}

// Without a bracket document there is nothing to count, EXIF or not.
TEST(BracketInfoStrip, CountsNoImagesWithoutABracketDocument)
{
    QXVtrInfoViewController strip;
    strip.setupImagesCountWithEXIFLoadFlag(true);
    EXPECT_EQ(strip.imagesCountLabel()->text(), QString());
    EXPECT_EQ(strip.imageCountWidthConstraint(), 0);
    EXPECT_TRUE(strip.imageCountSeparator()->isHidden());
}

} // namespace
