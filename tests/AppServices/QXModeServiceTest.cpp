/*
 * Checks the mode history, a list with the newest mode first, and the answers drawn from it about
 * where to go back to.
 */
#include <gtest/gtest.h>

#include "Classes/Service/Services/QXModeService.h"

TEST(QXModeService, HistoryCollapsesOnHandOrBrush)
{
    QXModeService history;
    EXPECT_EQ(history.previousMode(), QXModeService::NotFound);
    EXPECT_EQ(history.navigationMode(), QXModeService::NotFound);
    EXPECT_EQ(history.revertMode(), QXModeService::NotFound);

    // The second 2 drops all but the mode just left: 7, 2, 100 becomes 2, 7, so the history cannot
    // grow without end.
    for (quint64 mode : { 100, 2, 7, 2 })
        history.addMode(mode);
    EXPECT_EQ(history.modes(), (QList<quint64> { 2, 7 }));
    history.addMode(1001);
    EXPECT_EQ(history.modes(), (QList<quint64> { 1001, 2, 7 }));
    EXPECT_EQ(history.navigationMode(), 2u);
    EXPECT_EQ(history.revertMode(), 2u);
    EXPECT_EQ(history.previousMode(), 2u);
}

TEST(QXModeService, GradientEnteredFromBrush)
{
    QXModeService history;
    for (quint64 mode : { 2, 1, 9 })
        history.addMode(mode);
    EXPECT_EQ(history.modes(), (QList<quint64> { 9, 1, 2 }));
    EXPECT_EQ(history.revertMode(), 1u);
    EXPECT_EQ(history.navigationMode(), 9u);
    // 7 was never entered, so the search ends at 2, the only listed mode in the history.
    EXPECT_EQ(history.modeForPattern({ 7, 2 }), 2u);
    history.addMode(1);
    EXPECT_EQ(history.modes(), (QList<quint64> { 1, 9 })) << "the brush keeps only the mode it came from";
}
