/*
 * Exercises the history manager's temporary mode, in which trial steps are recorded above the
 * current level and later cancelled or applied. The tests build a history with the fixture's edit,
 * undo and redo, start the mode, record trials, end the mode and then check steps, level, document
 * value and state files. The document value tells which state was restored: edit writes 1, 2, 3
 * and so on, and a step's saved state holds the value from before its edit.
 */
#include "QXHistoryTestFixture.h"

using HistoryTemporaryMode = QXHistoryTestFixture;

namespace {
const QString A = QStringLiteral("A");
const QString B = QStringLiteral("B");
const QString C = QStringLiteral("C");
const QString FS = kQXHistoryForceSaveActionName;
} // namespace

TEST_F(HistoryTemporaryMode, CancelWithNothingRecordedChangesNothing)
{
    edit(A);
    edit(B);
    edit(C);
    undo();
    const QList<QXHistoryStep> steps = history->historyDictsArray();
    // Contents are compared as well as names, so a state file that the mode rewrites, adds or
    // removes shows up.
    const auto files = snapshot(history->historyPath());

    history->startTemporaryHistoryMode();
    EXPECT_TRUE(history->temporaryHistoryMode());
    history->cancelTemporaryHistory();
    EXPECT_FALSE(history->temporaryHistoryMode());
    EXPECT_EQ(history->historyDictsArray(), steps);
    EXPECT_EQ(history->currentLevelOfHistory(), 2u);
    EXPECT_EQ(snapshot(history->historyPath()), files);
}

TEST_F(HistoryTemporaryMode, CancelTakesBackTrialsAndRestoresTheSetAsideSteps)
{
    // Level 2 of four steps.
    edit(A);
    edit(B);
    edit(C);
    undo();
    ASSERT_EQ(history->historyDictsArray().size(), 4);
    const QList<QXHistoryStep> steps = history->historyDictsArray();
    const auto files = snapshot(history->historyPath());

    history->startTemporaryHistoryMode();
    edit(QStringLiteral("Trial 1"));
    edit(QStringLiteral("Trial 2"));
    // C and the force-save step are out of the list while the mode is on, and the trials follow B
    // at level 2. The trials write 4 and 5, so the 2 and 3 read further down must come from saved
    // states.
    EXPECT_EQ(stepNames(), (QStringList { A, B, QStringLiteral("Trial 1"), QStringLiteral("Trial 2") }));
    history->cancelTemporaryHistory();

    EXPECT_EQ(history->currentLevelOfHistory(), 2u);
    EXPECT_EQ(documentValue(), 2);
    EXPECT_EQ(history->historyDictsArray(), steps);
    EXPECT_EQ(snapshot(history->historyPath()), files);
    redo();
    EXPECT_EQ(documentValue(), 3);
}

TEST_F(HistoryTemporaryMode, CancelKeepsAForceSavedStateThatATrialReused)
{
    edit(A);
    edit(B);
    undo();
    redo(); // at the top, whose live state is the force-save step's
    const QList<QXHistoryStep> steps = history->historyDictsArray();
    const auto files = snapshot(history->historyPath());

    history->startTemporaryHistoryMode();
    edit(QStringLiteral("Trial"));
    // The trial takes over the force-save step's uuid instead of getting a new one, so cancelling
    // must not delete that state file along with the trial.
    EXPECT_EQ(history->historyDictsArray().last().uuid, steps.last().uuid);
    history->cancelTemporaryHistory();

    EXPECT_EQ(history->historyDictsArray(), steps);
    EXPECT_EQ(snapshot(history->historyPath()), files);
    undo();
    redo();
    EXPECT_EQ(history->currentLevelOfHistory(), 2u);
    EXPECT_EQ(documentValue(), 2);
}

// A menu that applies the item under the mouse: trials, then apply, then the chosen
// item once more as an ordinary step.
class HistoryMenuOnAnEmptyHistory : public QXHistoryTestFixture {
protected:
    void applyAfterTrials(int trials)
    {
        history->startTemporaryHistoryMode();
        for (int trial = 0; trial < trials; ++trial)
            edit(QStringLiteral("Item %1").arg(trial));
        history->applyTemporaryAndRemoveSameLogicSteps(true);
        EXPECT_FALSE(history->temporaryHistoryMode());
        // The first trial is still listed after the apply, but level and document are back at 0.
        // The next edit therefore registers at the bottom and replaces what is above it, which
        // leaves one step and one file.
        EXPECT_EQ(history->currentLevelOfHistory(), 0u);
        EXPECT_EQ(documentValue(), 0);
        EXPECT_EQ(history->historyDictsArray().first().actionName, QStringLiteral("Item 0"));
        edit(QStringLiteral("Chosen"));
        EXPECT_EQ(stepNames(), QStringList { QStringLiteral("Chosen") });
        EXPECT_EQ(stateFiles().size(), 1);
    }
};

TEST_F(HistoryMenuOnAnEmptyHistory, OneTrialLeavesOneStep)
{
    applyAfterTrials(1);
}

TEST_F(HistoryMenuOnAnEmptyHistory, TwoTrialsLeaveOneStep)
{
    applyAfterTrials(2);
}

TEST_F(HistoryTemporaryMode, ApplyKeepsTheTrialsAndDropsTheSetAsideSteps)
{
    edit(A);
    edit(B);
    edit(C);
    undo();
    const QString setAside = history->historyDictsArray().at(2).uuid;
    history->startTemporaryHistoryMode();
    edit(QStringLiteral("Trial"));
    history->applyTemporaryHistory();
    EXPECT_FALSE(history->temporaryHistoryMode());
    EXPECT_EQ(stepNames(), (QStringList { A, B, QStringLiteral("Trial") }));
    EXPECT_FALSE(stateExists(setAside));
    // A, B and Trial have one file each; those of C and the force-save step are gone.
    EXPECT_EQ(stateFiles().size(), 3);
}

TEST_F(HistoryTemporaryMode, StartingAgainCancelsTheModeInForce)
{
    edit(A);
    history->startTemporaryHistoryMode();
    edit(QStringLiteral("Trial"));
    history->startTemporaryHistoryMode();
    EXPECT_EQ(stepNames(), QStringList { A });
    EXPECT_EQ(history->currentLevelOfHistory(), 1u);
    EXPECT_EQ(documentValue(), 1);
    EXPECT_TRUE(history->temporaryHistoryMode());
}

TEST_F(HistoryTemporaryMode, AFailedRestoreOnCancelKeepsTheTrialThatIsShown)
{
    edit(A);
    history->startTemporaryHistoryMode();
    edit(QStringLiteral("Trial"));
    // Set after the trial, so it is the restore made by the cancel that fails. With the document
    // still at 2, the trial has to stay in the list, or level and document would disagree.
    processor->failRestores = true;
    history->cancelTemporaryHistory();
    EXPECT_FALSE(history->temporaryHistoryMode());
    EXPECT_EQ(documentValue(), 2);
    EXPECT_EQ(history->currentLevelOfHistory(), 2u);
    EXPECT_EQ(history->actionNameOfLevel(2), QStringLiteral("Trial"));
}
