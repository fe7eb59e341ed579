#pragma once

// The filters list over the small test document, shown offscreen with its rows bound.

#include "Classes/Panels/Effects/AdjustList/QXAdjustListViewController.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterViewController.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFiltersExpansionService.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"
#include "Classes/Panels/Effects/Factory/QXReusableFiltersVCRepository.h"
#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <memory>

namespace adjustlisttest {

using effectpanelstest::TestDocument;
using effectpanelstest::waitFor;

inline void pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class AdjustListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QXFiltersExpansionService::clear();
        doc = std::make_unique<TestDocument>();
        doc->state->transitStartWithRelease(2);
        // Single view is a stored choice: every test starts without it.
        doc->state->setSingleViewMode(false);
        list = new QXAdjustListViewController;
        list->resize(320, 900);
        list->setMainModel(static_cast<QObject*>(doc.get()));
        list->show();
        rebuild();
    }
    void TearDown() override
    {
        delete list;
        doc->state->setSingleViewMode(false);
        QXReusableFiltersVCRepository::clearCache();
        doc.reset();
    }

    // Lets a scheduled rebuild run (it waits 0.1 s, a develop filter made on first look adds one more).
    void rebuild()
    {
        pump(260);
        doc->settle();
    }

    std::shared_ptr<QXIPLayer> filterAtRow(int row) const
    {
        auto* filterRow = list->filterViewControllerAtRow(row);
        const auto vm = filterRow ? filterRow->filterViewModel() : nullptr;
        return vm && vm->model() ? vm->model()->layer() : nullptr;
    }
    // A develop filter at the front of the active layer, hidden as the image model keeps it.
    std::shared_ptr<QXIPLayer> addDevelopFilter(bool hidden = true)
    {
        const auto active = doc->activeLayer();
        const auto develop = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(
            QXIPLayer::kQXDevelopLayerIdentifier, active);
        develop->setHidden(hidden);
        active->insertLayer(develop, 0);
        doc->settle();
        return develop;
    }
    bool rowHidden(int row) const { return list->isRowHidden(list->outlineView(), row); }

    std::unique_ptr<TestDocument> doc;
    QXAdjustListViewController* list = nullptr;
};

} // namespace adjustlisttest
