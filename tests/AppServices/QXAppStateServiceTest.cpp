/*
 * Drives the mode state machine through a real state object and checks what it posts and what it
 * leaves behind. A transit sits in mode 500 while its steps are posted, stops while a hold is
 * outstanding, and has the target mode by the time End is posted. A recorder listens to the state,
 * and its handlers can take holds, cancel or start another transit in the middle of a step.
 * Further tests cover the panel, clipping and compare flags, user levels, delegate marks and tool
 * settings kept beside the mode.
 */
#include <gtest/gtest.h>

#include "Classes/Service/Services/QXAppStateDelegateProtocol.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "Classes/Service/Settings/QXVignetteSettings.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXNotificationObserver.h"
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"
#include "tests/common/TestSupport.h"

#include <QTemporaryDir>

#include <functional>
#include <utility>
#include <map>
#include <vector>

namespace {

using S = QXAppStateService;

struct Posted {
    QString name;
    QVariantMap info;
};

// Records every notification the app state posts, and lets a test act inside a step.
class Recorder {
public:
    explicit Recorder(const S& state)
    {
        m_observer = QXNotificationObserver(QString(), &state, [this](const QXNotification& n) {
            // The post is stored before the handler runs, so posts caused by the handler come
            // after it in the list and the order of names matches the order of events.
            posted.push_back({ n.name, n.userInfo });
            if (auto it = onName.find(n.name); it != onName.end())
                it->second();
        });
    }
    QStringList names() const
    {
        QStringList out;
        for (const auto& p : posted)
            out << p.name;
        return out;
    }
    // Keeps the transit steps and the forced subbar post, and drops the rest, such as panel or
    // clipping posts, so a test can compare the exact step sequence.
    QStringList transitNames() const
    {
        QStringList out;
        for (const auto& p : posted)
            if (p.name.startsWith("kQXTransit") || p.name == S::kQXForceShowSubbar)
                out << p.name;
        return out;
    }
    // Gives the first post of that name, or null if there was none. The pointer goes into the
    // vector, so it must be used before the state posts again.
    const Posted* find(const QString& name) const
    {
        for (const auto& p : posted)
            if (p.name == name)
                return &p;
        return nullptr;
    }
    std::vector<Posted> posted;
    std::map<QString, std::function<void()>> onName;

private:
    // Declared last so that it is destroyed first: its handler captures this and uses both
    // containers above. For the same reason a recorder has to stay at the address where it was
    // built.
    QXNotificationObserver m_observer;
};

class Delegate : public QXAppStateDelegateProtocol {
public:
    void reactionMark(qint64 mark) override { marks.push_back(mark); }
    std::vector<qint64> marks;
};

class QXAppStateServiceTest : public ::testing::Test {
protected:
    void SetUp() override { qxfile::setContainerDirectory(container.path()); }
    void TearDown() override { qxfile::setContainerDirectory({}); }
    // Brings a fresh state to `mode` through a plain transit.
    static void moveTo(S& state, quint64 mode) { state.transitStartWithRelease(mode); }
    QTemporaryDir container { testsupport::containerFolderTemplate() };
};

} // namespace

TEST_F(QXAppStateServiceTest, TransitFromHandToCropPostsEveryStepInOrder)
{
    S state;
    moveTo(state, QXModeHand);
    // Created after the move to hand, so that only the posts of the transit to crop are recorded.
    Recorder rec(state);
    state.transitStartWithRelease(QXModeCrop);

    EXPECT_EQ(rec.transitNames(),
              (QStringList { S::kQXTransitStartNotification, S::kQXTransitChangeCheckNotification,
                             S::kQXTransitHideSubbarNotification, S::kQXTransitPreEscapeNotification,
                             S::kQXTransitPostEscapeNotification, S::kQXTransitPreEnterNotification,
                             S::kQXTransitPostEnterNotification, S::kQXTransitEndNotification }));
    for (const auto& p : rec.posted) {
        if (!p.name.startsWith("kQXTransit"))
            continue;
        // The change check is the one step that carries just the apply flag; the others carry the
        // from, to and current modes.
        if (p.name == S::kQXTransitChangeCheckNotification) {
            EXPECT_EQ(p.info, (QVariantMap { { S::kQXApplyMode, true } }));
            continue;
        }
        EXPECT_EQ(p.info.value(S::kQXFromMode).toULongLong(), 2u) << p.name.toStdString();
        EXPECT_EQ(p.info.value(S::kQXToMode).toULongLong(), 7u) << p.name.toStdString();
        // The mode is 500 through all the steps and is switched before End goes out, so an End
        // observer already sees 7 as the current mode.
        const quint64 current = p.name == S::kQXTransitEndNotification ? 7u : 500u;
        EXPECT_EQ(p.info.value(S::kQXCurrentMode).toULongLong(), current) << p.name.toStdString();
    }
    EXPECT_EQ(state.currentMode(), 7u);
    // The finished mode is also put at the front of the history, which later decides where a
    // revert goes.
    EXPECT_EQ(state.modeService().modes().front(), 7u);
    EXPECT_FALSE(state.isAdjustersVisible());
    EXPECT_FALSE(state.isPresetsVisible());
    EXPECT_FALSE(state.isClippedPixelsModeAvailable());
}

TEST_F(QXAppStateServiceTest, HoldsStopTheMachineUntilReleased)
{
    S state;
    moveTo(state, QXModeHand);

    // Unlike transitStartWithRelease, this leaves the starter's own hold in place, so the machine
    // waits at step 0 until someone releases it.
    state.transitStart(QXModeCrop);
    EXPECT_EQ(state.currentMode(), 500u) << "the starter's hold keeps the transit at Start";
    EXPECT_EQ(state.transitStep(), 0u);

    Recorder rec(state);
    // A hold taken inside a step's notification lets that step finish posting but keeps the next
    // one, PostEscape, from being posted.
    rec.onName[S::kQXTransitPreEscapeNotification] = [&] { state.transitRetain("[test preEscape]:1"); };
    state.transitRelease("[test starter]:1");
    EXPECT_EQ(rec.transitNames().back(), S::kQXTransitPreEscapeNotification);
    EXPECT_EQ(state.currentMode(), 500u);
    // This label differs from the one given to transitRetain, yet the transit goes on: holds are
    // balanced by count, not matched by label.
    state.transitRelease("[test preEscape]:2");
    EXPECT_EQ(rec.transitNames().back(), S::kQXTransitEndNotification);
    EXPECT_EQ(state.currentMode(), 7u);
}

TEST_F(QXAppStateServiceTest, StartsDuringATransitAreDroppedButEndMayStartTheNext)
{
    S state;
    moveTo(state, QXModeHand);
    Recorder rec(state);
    // PreEnter comes while the transit to crop is still running, so this request for clone is
    // dropped and not queued: crop is reached and only one Start is seen.
    rec.onName[S::kQXTransitPreEnterNotification] = [&] { state.transitStartWithRelease(QXModeClone); };
    state.transitStartWithRelease(QXModeCrop);
    EXPECT_EQ(state.currentMode(), 7u);
    EXPECT_EQ(rec.transitNames().count(S::kQXTransitStartNotification), 1);

    rec.onName.clear();
    bool restarted = false;
    rec.onName[S::kQXTransitEndNotification] = [&] {
        // The transit started here posts an End of its own, which calls this handler again; the
        // flag lets it act only the first time.
        if (std::exchange(restarted, true))
            return;
        state.transitStartWithRelease(QXModeHand);
    };
    state.transitStartWithRelease(QXModeErase);
    // Erase is reached first, its End starts the transit to hand, and that one has also finished
    // by the time the outer call returns.
    EXPECT_EQ(state.currentMode(), 2u);
    EXPECT_EQ(state.modeService().modes().front(), 2u);
    EXPECT_FALSE(state.modeService().modes().contains(500u)) << "the running transit is never recorded";
}

TEST_F(QXAppStateServiceTest, SameModeRestartsOnlyForFilterSubModes)
{
    S state;
    moveTo(state, QXModeHand);
    Recorder rec(state);
    state.transitStartWithRelease(QXModeHand);
    EXPECT_TRUE(rec.posted.empty());

    moveTo(state, QXModeVingette);
    rec.posted.clear();
    // The vignette mode, 1001, runs all eight steps again although it is already current, whereas
    // hand to hand above posts nothing.
    state.transitStartWithRelease(QXModeVingette);
    EXPECT_EQ(rec.transitNames().size(), 8);
    EXPECT_EQ(state.currentMode(), 1001u);
}

TEST_F(QXAppStateServiceTest, CancelFallsBackWithoutAnEnd)
{
    S state;
    moveTo(state, QXModeHand);
    Recorder rec(state);
    rec.onName[S::kQXTransitPreEscapeNotification] = [&] {
        // Without this hold the transit would not stay open after the handler returns. It shows
        // that a cancel takes effect only when the last hold is released; until then the mode
        // stays 500.
        state.transitRetain("[test]:1");
        state.transitCancel();
    };
    state.transitStartWithRelease(QXModeCrop);
    EXPECT_EQ(state.currentMode(), 500u);
    state.transitRelease("[test]:2");
    EXPECT_EQ(state.currentMode(), 2u);
    // The target is put back along with the current mode, so both say 2 and crop no longer appears
    // as the mode being entered.
    EXPECT_EQ(state.toMode(), 2u);
    EXPECT_EQ(rec.transitNames().back(), S::kQXForceShowSubbar);
    EXPECT_FALSE(rec.find(S::kQXTransitEndNotification));
    EXPECT_EQ(state.modeService().modes().front(), 2u) << "the history is not told";
}

TEST_F(QXAppStateServiceTest, ApplyFlagIsNoOnlyForCancel)
{
    S state;
    moveTo(state, QXModeHand);
    // Runs one action under a recorder of its own and returns the flag of its first change check.
    // With no check posted it also returns false, so the mode is tested after the cancel to show
    // that a transit did run.
    auto applyOf = [&](const std::function<void()>& act) {
        Recorder rec(state);
        act();
        const Posted* check = rec.find(S::kQXTransitChangeCheckNotification);
        return check ? check->info.value(S::kQXApplyMode).toBool() : false;
    };
    EXPECT_TRUE(applyOf([&] { state.transitStartWithRelease(QXModeCrop); }));
    EXPECT_FALSE(applyOf([&] { state.onSubbarApplyOrCancel(false); }));
    EXPECT_EQ(state.currentMode(), 2u);
    EXPECT_TRUE(applyOf([&] { state.transitStartWithRelease(QXModeClone); }));
    EXPECT_TRUE(applyOf([&] { state.onSubbarApplyOrCancel(true); }));
    EXPECT_TRUE(applyOf([&] { state.transitStartWithRelease(QXModeErase); }));
    EXPECT_FALSE(state.needApply()) << "End puts the flag back";
}

TEST_F(QXAppStateServiceTest, ReleaseAtZeroIsIgnoredAndANewTransitStartsClean)
{
    S state;
    moveTo(state, QXModeHand);
    // Start takes one hold and the next line gives it back, which is enough to run the whole
    // transit to crop.
    state.transitStart(QXModeCrop);
    state.transitRelease("[test]:1");
    EXPECT_EQ(state.currentMode(), 7u);
    state.transitRelease("[test stray]:2"); // outside a transit: ignored
    state.transitStart(QXModeHand);
    state.transitRelease("[test]:3");
    state.transitRelease("[test extra]:4"); // below zero: ignored, logged
    EXPECT_EQ(state.transitCount(), 0);
    // A start and release pair must still balance after the two surplus releases; reaching 7 shows
    // that they left nothing behind in the count.
    state.transitStartWithRelease(QXModeCrop);
    EXPECT_EQ(state.currentMode(), 7u);
}

TEST_F(QXAppStateServiceTest, RevertWithNoKnownModeGoesToHand)
{
    S state;
    // Only the load mode has been entered, so the history offers no mode to return to and the
    // revert has to fall back to 2.
    moveTo(state, QXModeLoad);
    state.transitRevert();
    EXPECT_EQ(state.currentMode(), 2u);
}

TEST_F(QXAppStateServiceTest, PanelsComeBackAfterToolModesAndStayAfterFilterSubModes)
{
    S state;
    moveTo(state, QXModeHand);
    // The two panels get opposite values so that the return from crop can be told apart from
    // simply showing or hiding everything.
    state.setAdjustersVisible(true);
    state.setPresetsVisible(false);
    moveTo(state, QXModeCrop);
    EXPECT_FALSE(state.isAdjustersVisible());
    moveTo(state, QXModeHand);
    EXPECT_TRUE(state.isAdjustersVisible());
    EXPECT_FALSE(state.isPresetsVisible());

    moveTo(state, QXModeDodgeBurn);
    state.setPresetsVisible(true); // changed while in the filter sub-mode
    moveTo(state, QXModeHand);     // the navigation mode: panels stay as they are
    EXPECT_TRUE(state.isPresetsVisible());
    EXPECT_TRUE(state.isAdjustersVisible());
}

TEST_F(QXAppStateServiceTest, ClippingIsSavedAcrossToolModes)
{
    S state;
    moveTo(state, QXModeHand);
    state.setHotPixelsShown(true);
    EXPECT_TRUE(state.isHotPixelsShown());
    moveTo(state, QXModeCrop);
    EXPECT_FALSE(state.isClippedPixelsShown());

    Recorder rec(state);
    // In crop the request is announced but has no effect, so both flags in the post are false. It
    // must not overwrite the saved values either: back in hand, hot is on and cold is off, as
    // before crop.
    state.setClippedPixelsShown(true);
    const Posted* p = rec.find(S::kQXClippedPixelsModeDidChangeNotification);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->info, (QVariantMap { { "coldPixelsShown", false }, { "hotPixelsShown", false } }));
    EXPECT_FALSE(state.isHotPixelsShown());

    moveTo(state, QXModeHand);
    EXPECT_TRUE(state.isHotPixelsShown());
    EXPECT_FALSE(state.isColdPixelsShown());
}

TEST_F(QXAppStateServiceTest, CompareAndQuickCompare)
{
    S state;
    state.setCompareEnabled(true);
    EXPECT_TRUE(state.compareEnabled());
    // Turning quick compare on switches off the compare that was enabled just before.
    state.setQuickCompareEnabled(true);
    EXPECT_FALSE(state.compareEnabled());
}

TEST_F(QXAppStateServiceTest, UserLevelsSetThePanelStore)
{
    struct Case {
        quint64 level;
        bool presets, adjusters, histogram, layers;
    };
    // Each level adds panels to the one below: 1 shows presets, 2 adds adjusters, 3 adds histogram
    // and layers. The rounds share one container, so each level has to store its flags over those
    // of the round before.
    for (const Case& c : { Case { 1, true, false, false, false }, Case { 2, true, true, false, false },
                           Case { 3, true, true, true, true } }) {
        S state;
        // The level is applied while the state is still in onboarding; the move to hand further
        // down then has to bring the stored flags to the screen.
        moveTo(state, QXModeOnboarding);
        state.setUserLevel(c.level);
        state.adjustPanelsForUserLevels();
        EXPECT_EQ(state.panelsStateManager().presetVisibilityValue(), c.presets) << c.level;
        EXPECT_EQ(state.panelsStateManager().adjusterVisibilityValue(), c.adjusters) << c.level;
        EXPECT_EQ(state.histogramVisible(), c.histogram) << c.level;
        EXPECT_EQ(state.layersVisible(), c.layers) << c.level;
        EXPECT_TRUE(state.compareEnabled());
        if (c.level == 2) {
            EXPECT_EQ(QXWorkspaceService::defaultWorkspaceId(), "essentials");
        }
        if (c.level == 3) {
            EXPECT_EQ(QXWorkspaceService::defaultWorkspaceId(), "default");
        }

        Recorder rec(state);
        // Leaving onboarding for hand applies the stored adjusters flag, asks once for the preset
        // groups popover and sets the user level back to 0, so the level is used up by this one
        // transit.
        moveTo(state, QXModeHand);
        EXPECT_EQ(state.isAdjustersVisible(), c.adjusters) << c.level;
        EXPECT_EQ(std::count_if(rec.posted.begin(), rec.posted.end(),
                                [](const Posted& p) { return p.name == S::QXPresetsShowGroupsPopoverNotification; }),
                  1);
        EXPECT_EQ(state.userLevel(), 0u);
    }
}

TEST_F(QXAppStateServiceTest, PanelSettersTellTheDelegateAndSaveOnlyWhenAsked)
{
    S state;
    Delegate delegate;
    state.setDelegate(&delegate);
    // The stored flag is read before the change, because a setter without the second argument
    // alters only the state and must leave the store alone.
    const bool stored = state.panelsStateManager().presetVisibilityValue();
    state.setPresetsVisible(!state.isPresetsVisible());
    EXPECT_EQ(state.panelsStateManager().presetVisibilityValue(), stored) << "not saved";
    // Makes sure the adjusters are visible, so hiding them below is a real change. The marks from
    // this preparation are then cleared.
    state.setAdjustersVisible(true);
    delegate.marks.clear();
    state.setPresetsVisible(!state.isPresetsVisible());
    state.setAdjustersVisible(false, true);
    // A newly made helper reads the file, so this proves that the second argument wrote the flag
    // to disk and not just to this state.
    EXPECT_FALSE(QXAppStateHelper().adjusterVisibilityValue()) << "saved for the next document";
    state.setLayersVisible(false);
    state.setFilterCatalogVisible(true);
    // One mark for each setter, in call order: 142 presets, 143 adjusters, 141 layers, 149 filter
    // catalog. Saving the adjusters adds no mark of its own.
    EXPECT_EQ(delegate.marks, (std::vector<qint64> { 142, 143, 141, 149 }));
}

TEST_F(QXAppStateServiceTest, FilterSettingsCastToTheirOwnClassOnly)
{
    S state;
    state.setCurrentModeFilterSettings(std::make_shared<QXVignetteSettings>());
    // The state holds one settings object for the current mode; each typed getter returns it only
    // if it is of that class, and null otherwise.
    EXPECT_TRUE(state.vignetteSettings());
    EXPECT_FALSE(state.dodgeBurnSettings());
    EXPECT_EQ(&state.brushSettings(), &state.brushSettings()) << "made once, kept";
    EXPECT_EQ(state.eraseSettings().appState(), &state);
}

TEST_F(QXAppStateServiceTest, HoldObjectReleasesOnceByHandOrOnDestruction)
{
    S state;
    moveTo(state, QXModeHand);
    // Declared after the state so that it is destroyed before it, since a hold that is still
    // active releases on the state it was given. It lives outside the handler so that the hold
    // outlasts the notification.
    std::unique_ptr<QXTransitHold> hold;
    Recorder rec(state);
    rec.onName[S::kQXTransitPreEscapeNotification] = [&] { hold = std::make_unique<QXTransitHold>(state, "[test]:1"); };
    state.transitStartWithRelease(QXModeCrop);
    EXPECT_EQ(state.currentMode(), 500u);
    hold->release();
    EXPECT_EQ(state.currentMode(), 7u);
    hold.reset(); // a second release must not touch the next transit

    rec.onName[S::kQXTransitPreEscapeNotification] = [&] { hold = std::make_unique<QXTransitHold>(state, "[test]:2"); };
    state.transitStartWithRelease(QXModeHand);
    EXPECT_EQ(state.currentMode(), 500u);
    // This hold was never released by hand, so destroying it is what lets the transit finish and
    // reach 2.
    hold.reset();
    EXPECT_EQ(state.currentMode(), 2u);
    EXPECT_FALSE(QXTransitHold(state, "[test]:3").isHeld()) << "no hold outside a transit";
}
