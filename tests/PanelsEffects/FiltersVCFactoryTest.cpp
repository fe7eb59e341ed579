/*
 * Checks how filter panels are made, handed to an owner and reused. The factory returns a panel
 * for an effect identifier, and the repository records which owner has it active and keeps it idle
 * once that owner is deactivated, so the next request for the same identifier gets the old panel
 * with a new view model. Both work through static functions whose state is shared by all documents
 * and tests, so the fixture has to empty it after each test.
 */
#include "Classes/Panels/Effects/EffectPanel/QXEffectViewController.h"
#include "Classes/Panels/Effects/Factory/QXFiltersVCFactory.h"
#include "Classes/Panels/Effects/Factory/QXReusableFiltersVCRepository.h"
#include "QXCore/ImageProcessing/Effects/QXImageEffectID.h"
#include "Support/QXEffectPanelsTestDocument.h"

#include <gtest/gtest.h>

using namespace effectpanelstest;

namespace {

class FiltersVCFactoryTest : public ::testing::Test {
protected:
    // The owners are deactivated first, which turns their panels into idle ones, and only then is
    // the cache of idle panels cleared. Only the owners A and B are covered; a test that uses
    // another owner name has to deactivate it itself.
    void TearDown() override
    {
        QXFiltersVCFactory::deactivateFilterViewControllersForOwnerIdentifier(QStringLiteral("A"));
        QXFiltersVCFactory::deactivateFilterViewControllersForOwnerIdentifier(QStringLiteral("B"));
        QXReusableFiltersVCRepository::clearCache();
    }
    // Each call makes a new binding, so two calls for the same effect give different view model
    // objects. The reuse test depends on that.
    std::shared_ptr<QXEffectViewModel> viewModel(TestDocument& doc, const std::shared_ptr<QXIPLayer>& filter, int index)
    {
        return bindEffect(doc, filter, filter->effects()[index]).viewModel;
    }
    // Returns null both for a panel of another class and for an effect panel without a view model.
    static QXEffectViewModel* modelOf(QXViewController* panel)
    {
        auto* effectPanel = dynamic_cast<QXEffectViewController*>(panel);
        return effectPanel ? effectPanel->viewModel().get() : nullptr;
    }
};

} // namespace

TEST_F(FiltersVCFactoryTest, TopMarginFollowsTheFirstDecisiveEffect)
{
    const QString ordinary = QStringLiteral("RAVXExposureEffect");
    struct Case {
        const char* what;
        QList<QString> identifiers;
        double expected;
    };
    // The list is searched in order and ordinary effects do not decide. In the second case the
    // ordinary effect is passed over and the bi-colour one gives 0, while in the fourth the
    // develop effect comes first and gives 15 although a bi-colour one follows. With ordinary
    // effects only the margin is 16, and an empty list returns the fallback passed in, here 7.
    const Case cases[] = {
        { "split toning first", { QStringLiteral("RAVXSplitToningEffect"), ordinary }, 0 },
        { "bi-colour second", { ordinary, QStringLiteral("RAVXBiColorEffect") }, 0 },
        { "texture overlay", { QXImageEffectID::textureOverlay() }, 0 },
        { "develop first", { QXImageEffectID::developCommon(), QStringLiteral("RAVXBiColorEffect") }, 15 },
        { "ordinary only", { ordinary, ordinary }, 16 },
        { "no effects", {}, 7 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QXFiltersVCFactory::topMarginForEffectIdentifiers(c.identifiers, 7), c.expected) << c.what;
}

TEST_F(FiltersVCFactoryTest, UnregisteredIdentifiersGetTheGenericPanelAndRegisteredOnesTheirMaker)
{
    // The exact size is part of the check, so adding or removing a mapping means changing this
    // number as well.
    EXPECT_EQ(QXFiltersVCFactory::controllersMap().size(), 17);
    EXPECT_EQ(QXFiltersVCFactory::controllersMap().value(QStringLiteral("DodgeBurnAdjustmentLayer")),
              QStringLiteral("QXDodgeBurnViewController"));
    TestDocument doc;
    const auto filter = doc.addFilter(QStringLiteral("LightAdjustmentLayer"));
    const auto vm = viewModel(doc, filter, 0);
    QXViewController* generic = QXFiltersVCFactory::filterVCForIdentifier(QStringLiteral("NoSuchEffect"), vm,
                                                                          QStringLiteral("A"));
    ASSERT_TRUE(dynamic_cast<QXEffectViewController*>(generic));
    EXPECT_EQ(modelOf(generic), vm.get());

    int made = 0;
    // The maker refers to the local counter, so it may run only while this test does. The
    // identifier is used nowhere else in these tests.
    QXFiltersVCFactory::registerControllerMaker(QStringLiteral("TestRegisteredEffect"), [&made] {
        ++made;
        return new QXEffectViewController();
    });
    QXFiltersVCFactory::filterVCForIdentifier(QStringLiteral("TestRegisteredEffect"), vm, QStringLiteral("A"));
    EXPECT_EQ(made, 1);
}

TEST_F(FiltersVCFactoryTest, ARebuildTakesTheSamePanelsFromThePoolWithNewViewModels)
{
    TestDocument doc;
    const auto filter = doc.addFilter(QStringLiteral("LightAdjustmentLayer"));
    const auto effects = QXFiltersVCFactory::childsForLayer(filter);
    ASSERT_GE(effects.size(), 2);
    QList<QXViewController*> first;
    for (int i = 0; i < 2; ++i)
        first << QXFiltersVCFactory::filterVCForIdentifier(effects[i]->identifier(), viewModel(doc, filter, i),
                                                           QStringLiteral("A"));
    // Releases both panels at once. Without this step they would still be active for A and not
    // available for reuse.
    QXFiltersVCFactory::deactivateFilterViewControllersForOwnerIdentifier(QStringLiteral("A"));
    for (int i = 0; i < 2; ++i) {
        // A new view model is needed here: if the pool returned the panel with its old model still
        // set, the pointer comparison below would fail.
        const auto vm = viewModel(doc, filter, i);
        QXViewController* again
            = QXFiltersVCFactory::filterVCForIdentifier(effects[i]->identifier(), vm, QStringLiteral("A"));
        EXPECT_EQ(again, first[i]) << i;
        EXPECT_EQ(modelOf(again), vm.get()) << i;
    }
}

TEST_F(FiltersVCFactoryTest, TwoDocumentsShareOnePoolAndNoPanelIsActiveForTwoOwners)
{
    TestDocument one, two;
    const auto a = one.addFilter(QStringLiteral("LightAdjustmentLayer"));
    const auto b = two.addFilter(QStringLiteral("LightAdjustmentLayer"));
    const QString id = a->effects()[0]->identifier();
    QXViewController* panel = QXFiltersVCFactory::filterVCForIdentifier(id, viewModel(one, a, 0), QStringLiteral("A"));
    QXFiltersVCFactory::deactivateFilterViewControllersForOwnerIdentifier(QStringLiteral("A"));
    // The idle count goes from 1 to 0 when the second document takes the panel, which shows that
    // it left the pool and was not merely lent out.
    EXPECT_EQ(QXReusableFiltersVCRepository::cachedCountForIdentifier(id), 1);
    QXViewController* taken = QXFiltersVCFactory::filterVCForIdentifier(id, viewModel(two, b, 0), QStringLiteral("B"));
    EXPECT_EQ(taken, panel);
    EXPECT_EQ(QXReusableFiltersVCRepository::cachedCountForIdentifier(id), 0);
    EXPECT_EQ(QXReusableFiltersVCRepository::ownersOfController(panel), QList<QString> { QStringLiteral("B") });

    // Recording the same panel for another owner moves it rather than sharing it.
    QXReusableFiltersVCRepository::activateFilterVC(panel, id, QStringLiteral("A"));
    EXPECT_EQ(QXReusableFiltersVCRepository::ownersOfController(panel), QList<QString> { QStringLiteral("A") });
}

TEST_F(FiltersVCFactoryTest, ThePoolIsBoundedPerIdentifier)
{
    TestDocument doc;
    const auto filter = doc.addFilter(QStringLiteral("LightAdjustmentLayer"));
    const QString id = QStringLiteral("PoolBoundEffect");
    // Every round adds one idle panel, so the last three rounds go past the limit and the count
    // must stay at it.
    for (int round = 0; round < QXReusableFiltersVCRepository::kMaxIdlePerIdentifier + 3; ++round) {
        // A fresh owner each round keeps every panel new.
        const QString owner = QStringLiteral("owner%1").arg(round);
        // The panel is created and recorded directly, because the factory would take an idle one
        // from the pool and the count would never grow.
        QXReusableFiltersVCRepository::activateFilterVC(new QXEffectViewController(), id, owner);
        QXFiltersVCFactory::deactivateFilterViewControllersForOwnerIdentifier(owner);
    }
    EXPECT_EQ(QXReusableFiltersVCRepository::cachedCountForIdentifier(id),
              QXReusableFiltersVCRepository::kMaxIdlePerIdentifier);
}
