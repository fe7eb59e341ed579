// The presets road through the real main window: save the filters as a preset, apply a shipped
// preset, undo, save the project, reopen it and export.

#include "tests/AppMainView/MainViewTestSupport.h"
#include "tests/common/TestSupport.h"

#include "Classes/Presets/QXPresetCreationWindow.h"
#include "Classes/Presets/QXPresetHelpers.h"
#include "Classes/Presets/QXSaveAsPresetViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/Presets/QXPresetGroup.h"
#include "QXCore/Services/Presets/QXPresetService.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The largest difference of one channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                 std::abs(qBlue(p) - qBlue(q)) });
        }
    return largest;
}

void settle(const std::shared_ptr<QXDocument>& document)
{
    const auto history = document->historyManager();
    testsupport::waitUntil([&] { return !history->disableHistoryRegistration(); });
    testsupport::spinEventLoop(30);
}

QStringList filters(const std::shared_ptr<QXDocument>& document)
{
    QStringList ids;
    for (const auto& layer : document->imageProcessor()->activeIPLayer()->visibleLayers())
        ids << layer->identifier();
    return ids;
}

} // namespace

class PresetsRoadTest : public mainviewtest::MainViewTest {};

TEST_F(PresetsRoadTest, SaveApplyUndoSaveReopenExport)
{
    const auto document = openImage(160, 120);
    ASSERT_TRUE(document);
    settle(document);
    const auto processor = document->imageProcessor();
    const auto layer = processor->activeIPLayer();

    // A filter of the user's own, saved as a preset from the right panel.
    const auto light = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(
        QStringLiteral("LightAdjustmentLayer"), layer);
    layer->addLayer(light);
    settle(document);
    QXSaveAsPresetViewController* panel = nullptr;
    // By dynamic_cast: the panel has no meta-object of its own for findChild to match.
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* child : top->findChildren<QWidget*>())
            if (auto* candidate = dynamic_cast<QXSaveAsPresetViewController*>(child); candidate && !panel)
                panel = candidate;
    ASSERT_TRUE(panel) << "the right panel holds the save-as-preset panel";
    ASSERT_TRUE(panel->saveButton()->isEnabled());
    panel->grab().save(mainviewtest::screenshotPath(QStringLiteral("presets_road_save_panel.png")));
    QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
    QXPresetCreationWindow* sheet = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* candidate = dynamic_cast<QXPresetCreationWindow*>(widget); candidate && candidate->isVisible())
                sheet = candidate;
        return sheet != nullptr;
    }));
    sheet->nameTextField()->setText(QStringLiteral("My Look"));
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    const auto mine = QXPresetService::loadPresetsFromGroupIdentifier(QXPresetGroup::kUserGroupIdentifier);
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0]->name(), QStringLiteral("My Look"));
    EXPECT_EQ(layer->presetUUID(), mine[0]->uuid());
    settle(document);

    // A shipped preset changes the layers and the exported pixels; undo brings them back.
    const QImage before = mainviewtest::exportedImage(document);
    ASSERT_FALSE(before.isNull());
    const QStringList filtersBefore = filters(document);
    std::shared_ptr<QXPreset> enhancer;
    for (const auto& preset : QXPresetService::loadPresetsFromGroupIdentifier(QStringLiteral("Basic")))
        if (preset->name() == QStringLiteral("Image Enhancer"))
            enhancer = preset;
    ASSERT_TRUE(enhancer);
    const auto history = document->historyManager();
    const quint64 level = history->currentLevelOfHistory();
    QXPresetHelpers::installLayersCreatedWithPreset(enhancer, processor);
    ASSERT_TRUE(testsupport::waitUntil([&] { return layer->presetUUID() == enhancer->uuid(); }, 10000));
    settle(document);
    EXPECT_EQ(history->currentLevelOfHistory(), level + 1);
    EXPECT_NE(filters(document), filtersBefore);
    const QImage applied = mainviewtest::exportedImage(document);
    EXPECT_GT(largestDifference(before, applied), 8) << "the preset changes the pixels";

    history->undo();
    settle(document);
    EXPECT_EQ(filters(document), filtersBefore);
    EXPECT_LE(largestDifference(before, mainviewtest::exportedImage(document)), 1) << "undo gives the pixels back";

    // Saved, reopened and exported: the undone state travels.
    const QString package = QDir(folder.path()).filePath(QStringLiteral("road.zvrn"));
    QXError error;
    ASSERT_TRUE(document->writeToURL(QUrl::fromLocalFile(package), QXDocument::kQXProjectDocumentType, &error))
        << error.localizedDescription().toStdString();
    const auto opened = controller->documents().size();
    controller->applicationOpenFiles({ package });
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller->documents().size() > opened; }, 10000));
    const auto reopened = controller->documents().back();
    ASSERT_TRUE(testsupport::waitUntil([&] { return reopened->documentLoaded() || mainviewtest::dismissAlert(); }, 15000));
    ASSERT_TRUE(reopened->documentLoaded());
    settle(reopened);
    EXPECT_EQ(filters(reopened), filtersBefore);
    EXPECT_LE(largestDifference(before, mainviewtest::exportedImage(reopened)), 2);
}
