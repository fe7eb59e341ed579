/*
 * Covers the step list of a single history manager: registering, undoing, redoing, dropping steps
 * and reporting changes. A step stores the document as it was before its edit, so step n holds the
 * state of level n, and the top level exists only in the live document until a force-save step
 * stores it. The tests make edits through the fixture, move between levels and compare step names,
 * levels, state files and the document's value, which equals the number of edits made.
 * Registration is closed after each step until the event loop runs, so tests that register
 * directly have to call nextPass before the next real step.
 */
#include "QXHistoryTestFixture.h"

#include "QXCore/Services/History/QXHistoryStateFile.h"

#include "Platform/QXRunLoop.h"

#include "tests/common/TestSupport.h"

#include <QFile>

using HistorySteps = QXHistoryTestFixture;

namespace {
const QString A = QStringLiteral("A");
const QString B = QStringLiteral("B");
const QString C = QStringLiteral("C");
const QString D = QStringLiteral("D");
const QString FS = kQXHistoryForceSaveActionName;
} // namespace

// With no steps there is still one level, the untouched document, which is why the count is 1 and
// level 0 has a name although there is nothing to undo.
TEST_F(HistorySteps, EmptyHistoryOffersNothing)
{
    EXPECT_FALSE(history->canUndo());
    EXPECT_FALSE(history->canRedo());
    EXPECT_EQ(history->levelsOfHistory(), 1u);
    EXPECT_EQ(history->actionNameOfLevel(0), QStringLiteral("Original"));
    EXPECT_EQ(history->undoActionName(), std::nullopt);
    EXPECT_TRUE(history->isHistoryClear());
    EXPECT_FALSE(history->edited());
}

// Three steps give four levels, 0 to 3, and level n is named after step n - 1. Level 4 is past the
// end and has no name.
TEST_F(HistorySteps, ThreeRegistrationsMakeThreeLevels)
{
    edit(A);
    edit(B);
    edit(C);
    EXPECT_EQ(stepNames(), (QStringList { A, B, C }));
    EXPECT_EQ(history->currentLevelOfHistory(), 3u);
    EXPECT_EQ(history->levelsOfHistory(), 4u);
    EXPECT_EQ(history->actionNameOfLevel(0), QStringLiteral("Original"));
    EXPECT_EQ(history->actionNameOfLevel(1), A);
    EXPECT_EQ(history->actionNameOfLevel(3), C);
    EXPECT_EQ(history->actionNameOfLevel(4), std::nullopt);
    EXPECT_EQ(history->undoActionName(), C);
    EXPECT_FALSE(history->canRedo());
    EXPECT_TRUE(history->edited());
    // Three files for four levels: the top level is still only in the document.
    EXPECT_EQ(stateFiles().size(), 3);
    // Each step keeps the hash its state came back with.
    EXPECT_TRUE(history->historyDictsArray().first().hash.has_value());
}

// Leaving the top would lose the live value 3, so undo stores it in a force-save step first. That
// step adds a state file but no level, so the count stays at 4.
TEST_F(HistorySteps, UndoFromTheTopSavesTheLiveStateFirst)
{
    edit(A);
    edit(B);
    edit(C);
    undo();
    EXPECT_EQ(stepNames(), (QStringList { A, B, C, FS }));
    EXPECT_EQ(history->currentLevelOfHistory(), 2u);
    EXPECT_EQ(documentValue(), 2);
    EXPECT_EQ(history->levelsOfHistory(), 4u);
    EXPECT_TRUE(history->canRedo());
    EXPECT_EQ(history->redoActionName(), C);
    EXPECT_EQ(stateFiles().size(), 4);

    redo();
    // The value 3 is read back from the force-save state. Although that step is still last in the
    // list, it does not count as something to redo.
    EXPECT_EQ(documentValue(), 3);
    EXPECT_FALSE(history->canRedo());
}

// At level 3 the force-save step already holds the state a new step would store. The new step
// therefore takes over its UUID and file and changes only the name, which the unchanged save count
// and UUID show.
TEST_F(HistorySteps, RegistrationAtTheForceSavedTopReusesItsState)
{
    edit(A);
    edit(B);
    edit(C);
    undo();
    redo();
    const QString forceSaved = history->historyDictsArray().last().uuid;
    const int saves = processor->saveCount;
    edit(D);
    EXPECT_EQ(processor->saveCount, saves);
    EXPECT_EQ(stepNames(), (QStringList { A, B, C, D }));
    EXPECT_EQ(history->historyDictsArray().last().uuid, forceSaved);
    EXPECT_EQ(history->currentLevelOfHistory(), 4u);
    EXPECT_EQ(stateFiles().size(), 4);
}

TEST_F(HistorySteps, RegistrationBelowTheTopDropsTheRedoStepsAndTheirStates)
{
    edit(A);
    edit(B);
    edit(C);
    undo();
    undo();
    // A copy of the list is needed, because the UUIDs of the dropped steps are gone from the
    // manager after the edit. Steps 1 to 3 are B, C and the force save; only A at index 0 lies
    // below the current level.
    const QList<QXHistoryStep> before = history->historyDictsArray();
    edit(D);
    EXPECT_EQ(stepNames(), (QStringList { A, D }));
    EXPECT_EQ(history->currentLevelOfHistory(), 2u);
    for (int dropped = 1; dropped < 4; ++dropped)
        EXPECT_FALSE(stateExists(before.at(dropped).uuid)) << dropped;
    EXPECT_EQ(stateFiles().size(), 2);
}

// Within one pass the first registration makes the step, and later ones of the same name only
// replace its additional info. The third call has no info, so "2" stays, and the call with another
// name is dropped entirely.
TEST_F(HistorySteps, OnePassOfTheEventLoopRecordsOneStep)
{
    history->registerHistoryWithActionName(A, QStringLiteral("1"));
    history->registerHistoryWithActionName(A, QStringLiteral("2"));
    history->registerHistoryWithActionName(A);
    history->registerHistoryWithActionName(B, QStringLiteral("3"));
    EXPECT_EQ(stepNames(), QStringList { A });
    EXPECT_EQ(history->historyDictsArray().first().additionalInfo, QStringLiteral("2"));
    EXPECT_EQ(processor->saveCount, 1);
    // The force-save step is always recorded, and the next step takes its state.
    history->saveCurrentSatateIfNeaded();
    EXPECT_EQ(stepNames(), (QStringList { A, FS }));
    nextPass();
    history->registerHistoryWithActionName(B);
    EXPECT_EQ(stepNames(), (QStringList { A, B }));
    // Three steps were recorded in all but only two states saved: one for A and one for the force
    // save, which B then took over.
    EXPECT_EQ(processor->saveCount, 2);
}

TEST_F(HistorySteps, ADragOnlyRefreshesTheLastStep)
{
    edit(A, QStringLiteral("10"));
    history->registerHistoryWithActionName(B, QStringLiteral("1"));
    // While tracking is on, running the event loop does not reopen registration, so the many calls
    // made during a drag end up in one step. It opens again on the first pass after tracking ends.
    qxrunloop::setTracking(true);
    testsupport::spinEventLoop(30);
    history->registerHistoryWithActionName(B, QStringLiteral("2"));
    EXPECT_TRUE(history->disableHistoryRegistration());
    qxrunloop::setTracking(false);
    nextPass();
    EXPECT_EQ(stepNames(), (QStringList { A, B }));
    EXPECT_EQ(history->historyDictsArray().last().additionalInfo, QStringLiteral("2"));
    edit(C);
    EXPECT_EQ(stepNames(), (QStringList { A, B, C }));
}

TEST_F(HistorySteps, DisabledRegistrationRecordsOnlyForceSave)
{
    edit(A);
    // The switch counts its calls: after two disables one enable is not enough, so B is ignored.
    // The force save gets through all the same, but the level stays at 1.
    history->setDisableHistoryRegistration(true);
    history->setDisableHistoryRegistration(true);
    history->setDisableHistoryRegistration(false);
    history->registerHistoryWithActionName(B);
    EXPECT_EQ(stepNames(), QStringList { A });
    history->saveCurrentSatateIfNeaded();
    EXPECT_EQ(stepNames(), (QStringList { A, FS }));
    EXPECT_EQ(history->currentLevelOfHistory(), 1u);
    history->setDisableHistoryRegistration(false);
    nextPass();
    EXPECT_FALSE(history->disableHistoryRegistration());
}

TEST_F(HistorySteps, RegistrationDuringARestoreIsIgnored)
{
    edit(A);
    edit(B);
    // This runs in the middle of the restore, after undo has already recorded its own force-save
    // step. Neither call may add a step here, not even the force save, which is otherwise accepted
    // while registration is off.
    processor->onRestore = [this] {
        EXPECT_TRUE(history->applyingHistoryLevel());
        history->registerHistoryWithActionName(C);
        history->registerHistoryWithActionName(FS);
    };
    undo();
    EXPECT_EQ(stepNames(), (QStringList { A, B, FS }));
    EXPECT_FALSE(history->applyingHistoryLevel());
}

TEST_F(HistorySteps, UndoNameCarriesTheAdditionalInfo)
{
    edit(A, QStringLiteral("(35%)"));
    EXPECT_EQ(history->undoActionName(), QStringLiteral("A (35%)"));
    EXPECT_EQ(history->additionalInfoOfLevel(1), QStringLiteral("(35%)"));
    EXPECT_EQ(history->additionalInfoOfLevel(0), std::nullopt);
}

// Taking the notifications also empties the list, so each check sees only what was posted since
// the one before.
TEST_F(HistorySteps, NotificationsOfRegistrationLevelsAndSaving)
{
    edit(A);
    EXPECT_EQ(takeNotifications(),
        (QStringList {
            kQXHistoryManagerRegisterNewStateNotification, kQXHistoryCurrentLevelDidChangeNotification }));
    undo(); // records the force-save step silently
    EXPECT_EQ(takeNotifications(), QStringList { kQXHistoryCurrentLevelDidChangeNotification });
    // The saved level is already 0 at this point, so setting it again posts nothing.
    history->setLastSavedLevel(0);
    EXPECT_EQ(takeNotifications(), QStringList {});
    history->setLastSavedLevel(1);
    EXPECT_EQ(takeNotifications(), QStringList { kQXHistoryLastSavedLevelDidChangeNotification });
}

// After a failed restore the level has to go on describing what the document really holds. The
// level notification is still posted, although the level remains 2.
TEST_F(HistorySteps, AFailedRestoreKeepsTheLevelAndTheDocument)
{
    edit(A);
    edit(B);
    takeNotifications();
    processor->failRestores = true;
    undo();
    EXPECT_EQ(history->currentLevelOfHistory(), 2u);
    EXPECT_EQ(documentValue(), 2);
    EXPECT_EQ(takeNotifications(), QStringList { kQXHistoryCurrentLevelDidChangeNotification });
    processor->failRestores = false;

    // A state file that has gone is the same failure.
    QFile::remove(QXHistoryStateFile::path(history->historyPath(), history->historyDictsArray().at(0).uuid));
    history->setCurrentLevelOfHistory(0);
    EXPECT_EQ(history->currentLevelOfHistory(), 2u);
    EXPECT_EQ(documentValue(), 2);
    undo();
    EXPECT_EQ(history->currentLevelOfHistory(), 1u);
    EXPECT_EQ(documentValue(), 1);
}

// A step whose state could not be saved would be a level nobody can return to, so no step is
// added. Registration is left open too, so the next edit can be recorded at once.
TEST_F(HistorySteps, AFailedSaveRecordsNothing)
{
    processor->failSaves = true;
    edit(A);
    EXPECT_TRUE(history->isHistoryClear());
    EXPECT_EQ(history->currentLevelOfHistory(), 0u);
    EXPECT_EQ(takeNotifications(), QStringList {});
    EXPECT_FALSE(history->disableHistoryRegistration());
}

TEST_F(HistorySteps, WithoutADelegateNothingIsRecordedOrRestored)
{
    // Dropping the fixture's processor leaves the manager with nobody to save or restore a state.
    // A registration then adds no step, and a level change leaves the level at 0.
    processor.reset();
    history->registerHistoryWithActionName(A);
    EXPECT_TRUE(history->isHistoryClear());
    nextPass();
    history->setCurrentLevelOfHistory(0);
    EXPECT_EQ(history->currentLevelOfHistory(), 0u);
}

// Switching interactions off hides the levels but keeps the history: the count drops to 1 and undo
// does nothing, while the current level stays at 1.
TEST_F(HistorySteps, UserInteractionsOffHideUndoAndRedo)
{
    edit(A);
    edit(B);
    undo();
    history->setUserInteractionsEnabled(false);
    EXPECT_EQ(history->levelsOfHistory(), 1u);
    EXPECT_FALSE(history->canUndo());
    EXPECT_FALSE(history->canRedo());
    undo();
    EXPECT_EQ(history->currentLevelOfHistory(), 1u);
}

// With a limit of 2 the third edit pushes out A together with its state file. Every index moves
// down by one, so the level after three edits is 2, not 3.
TEST_F(HistorySteps, TheOldestStepsGoBeyondTheLimit)
{
    history->setMaxLevelsOfHistory(2);
    edit(A);
    const QString oldest = history->historyDictsArray().first().uuid;
    edit(B);
    edit(C);
    EXPECT_EQ(stepNames(), (QStringList { B, C }));
    EXPECT_EQ(history->currentLevelOfHistory(), 2u);
    EXPECT_FALSE(stateExists(oldest));
}

// The states hold 0, 1 and 2 with 3 live. Of the two steps named B the earlier one stays, so a
// single undo goes from 3 to 1 and takes back both edits, and the force save keeps the value 3 for
// a later redo.
TEST_F(HistorySteps, EqualNamesAtTheEndCollapse)
{
    edit(A);
    edit(B, QStringLiteral("1"));
    edit(B, QStringLiteral("2"));
    history->removeLastStatesWithSameLogic();
    EXPECT_EQ(stepNames(), (QStringList { A, B, FS }));
    EXPECT_EQ(history->currentLevelOfHistory(), 2u);
    EXPECT_EQ(stateFiles().size(), 3);
    undo();
    EXPECT_EQ(documentValue(), 1);
}

// The last of the applied steps becomes a force save, since it now marks the top stored level and
// no longer an edit. That makes level 1 the top, while the document still holds 2.
TEST_F(HistorySteps, AnAppliedStepListWaitsForItsLevel)
{
    edit(A);
    edit(B);
    QList<QXHistoryStep> steps = history->historyDictsArray();
    history->applyHistoryWithNewHistoryDictsArray(steps);
    EXPECT_EQ(stepNames(), (QStringList { A, FS }));
    EXPECT_EQ(history->currentLevelOfHistory(), 1u) << "the top stored level stands in";
    // A request for the level that is already current would normally change nothing, but here the
    // document has not been brought to it yet, so the state has to be read.
    history->setCurrentLevelOfHistory(1);
    EXPECT_EQ(documentValue(), 1) << "the caller's first level is applied even when it is the stand-in";
    history->setCurrentLevelOfHistory(0);
    EXPECT_EQ(history->currentLevelOfHistory(), 0u);
    EXPECT_EQ(documentValue(), 0);
}

TEST_F(HistorySteps, ARefusedLevelAfterAnAppliedListLeavesARealLevel)
{
    edit(A);
    edit(B);
    const QList<QXHistoryStep> steps = history->historyDictsArray();
    struct Case {
        const char* what;
        quint64 level;
        bool failRestores;
    };
    for (const Case& c : { Case { "past the last step", 7, false }, Case { "restore fails", 0, true } }) {
        // Applied anew for each row, so that the refused request is the first one after the list
        // was set. Restores are made to fail only for that request and work again before the undo.
        history->applyHistoryWithNewHistoryDictsArray(steps);
        processor->failRestores = c.failRestores;
        history->setCurrentLevelOfHistory(c.level);
        processor->failRestores = false;
        EXPECT_LE(history->currentLevelOfHistory(), quint64(steps.size())) << c.what;
        EXPECT_LT(history->currentLevelOfHistory(), history->levelsOfHistory()) << c.what;
        // Stops the test at level 0, where the unsigned subtraction below would wrap round to a
        // huge number.
        ASSERT_TRUE(history->canUndo()) << c.what;
        const quint64 before = history->currentLevelOfHistory();
        undo();
        EXPECT_EQ(history->currentLevelOfHistory(), before - 1) << c.what << ": undo moves";
    }
}

// Fields left unset, including a false needProgress, are not written, so the smallest form has
// just two keys. Reading needs a UUID, as a step without one could not be tied to a state file,
// and gives nothing if it is missing.
TEST(HistoryStep, DictionaryFormKeepsOnlyWhatIsThere)
{
    QXHistoryStep step;
    step.uuid = QStringLiteral("U");
    step.actionName = QStringLiteral("A");
    EXPECT_EQ(step.toDictionary(),
        (QVariantMap { { QStringLiteral("uuid"), QStringLiteral("U") },
            { QStringLiteral("actionName"), QStringLiteral("A") } }));
    step.needProgress = true;
    step.cropInfo = QVariantMap { { QStringLiteral("x"), 1 } };
    EXPECT_EQ(QXHistoryStep::fromDictionary(step.toDictionary()), step);
    EXPECT_EQ(QXHistoryStep::fromDictionary({ { QStringLiteral("actionName"), QStringLiteral("A") } }),
        std::nullopt);
}
