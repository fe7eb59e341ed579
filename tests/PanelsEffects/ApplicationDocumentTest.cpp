#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"

#include "Classes/Document/QXDocument.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"
#include "Frameworks/QXServices/UI/Base/QXUIValidatorProtocol.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <gtest/gtest.h>

using namespace effectpanelstest;

namespace {

class RefusingValidator : public QXUIValidatorProtocol {
public:
    bool enabledMark(qint64 mark) override { return !refused.contains(mark); }
    bool hiddenMark(qint64) override { return false; }
    QList<qint64> refused;
};

} // namespace

// The panels over the application's own document: its processor, history and app state, its
// validator's rules before every mark, and a filter reset that no command object took.
TEST(ApplicationDocumentTest, FilterActionsRunThroughTheDocumentAndItsRules)
{
    TestDocument fixture; // a processor with a picture and a history
    const auto document = QXDocument::create();
    document->setHistoryManager(fixture.history);
    document->setImageProcessor(fixture.processor);
    QXEffectPanelsMainModel* panels = QXEffectPanelsMainModel::fromObject(document.get());
    ASSERT_TRUE(panels);
    EXPECT_EQ(QXEffectPanelsMainModel::fromObject(document.get()), panels) << "one adapter per document";
    EXPECT_EQ(panels->imageProcessor(), fixture.processor);
    EXPECT_EQ(panels->historyManager(), document->historyManager());
    EXPECT_EQ(panels->appState(), document->appState());
    EXPECT_EQ(panels->documentObject(), document.get());

    const auto filter = fixture.addFilter(QStringLiteral("LightAdjustmentLayer"));
    QXFilterModel model;
    model.setMainModel(document.get());
    model.setLayer(filter);
    auto validator = std::make_shared<RefusingValidator>();
    document->setValidator(validator);

    model.switchEnable();
    EXPECT_FALSE(filter->isEnabled());
    validator->refused << 148;
    model.switchEnable();
    EXPECT_FALSE(filter->isEnabled()) << "the rules refused the mark";

    effectOf(filter, QStringLiteral("RAVXExposureEffect"))->parameters().first()->setValue(0.5);
    ASSERT_TRUE(filter->hasChanges());
    validator->refused << 150;
    model.resetFilter();
    EXPECT_TRUE(filter->hasChanges()) << "refused";
    EXPECT_TRUE(fixture.processor->notify()) << "a refused reset gives the notifications back";
    validator->refused.clear();
    model.resetFilter();
    EXPECT_FALSE(filter->hasChanges());
    EXPECT_TRUE(waitFor([&] { return fixture.processor->notify(); }));
}
