/*
 * Checks the step names a history shows against the ones it stores, using a small French table.
 * The fixture writes the table to a temporary folder, points the application bundle there and
 * reloads the localisation; the tests then register steps and read their names by level. Bundle
 * and table are shared by the whole process, so both are put back afterwards.
 */
#include "QXHistoryTestFixture.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Platform/QXPropertyList.h"

#include <QTemporaryDir>

// Stored names stay English; shown names are localised piece by piece.
class HistoryNames : public QXHistoryTestFixture {
protected:
    void SetUp() override
    {
        QXHistoryTestFixture::SetUp();
        ASSERT_TRUE(resources.isValid());
        QXPropertyList::writeFile(resources.filePath(QXSLocalization::TableName + QStringLiteral(".plist")),
            QVariantMap {
                { QStringLiteral("Original"), QStringLiteral("Origine") },
                { QStringLiteral("%@: Blend"), QStringLiteral("%@ : Fusion") },
                { QStringLiteral("Layer 1"), QStringLiteral("Calque 1") },
                { QStringLiteral("Preset %@: Activated"), QStringLiteral("Préréglage %@ : activé") },
                { QStringLiteral("New Adjustment Layer: %@"),
                    QStringLiteral("Nouveau calque de réglage : %@") },
                { QStringLiteral("Curves"), QStringLiteral("Courbes") },
                { QStringLiteral("Crop"), QStringLiteral("Recadrer") },
                { QStringLiteral("Apply"), QStringLiteral("Appliquer") },
                { QStringLiteral("Erase: Apply"), QStringLiteral("Effacer : appliquer") },
                { QStringLiteral("Copy of"), QStringLiteral("Copie de") },
            });
        // The path has to be set before the reload, which reads the table from it.
        QXBundle::appBundle().setResourcePath(resources.path());
        QXSLocalization::reloadTable();
    }
    void TearDown() override
    {
        // Without this, later tests in the same process would still see French names.
        QXBundle::appBundle().setResourcePath({});
        QXSLocalization::reloadTable();
        QXHistoryTestFixture::TearDown();
    }

    QTemporaryDir resources;
};

// "Crop: Apply" has no entry of its own, so its two halves are translated and joined again with
// the plain ": ". "Erase: Apply" has one, and that wins over its parts, hence the French spacing
// before the colon.
TEST_F(HistoryNames, EachKnownShapeIsLocalisedPieceByPiece)
{
    const struct {
        QString stored;
        QString shown;
    } cases[] = {
        { QStringLiteral("Layer 1: Blend"), QStringLiteral("Calque 1 : Fusion") },
        { QStringLiteral("Preset Warm: Activated"), QStringLiteral("Préréglage Warm : activé") },
        { QStringLiteral("New Adjustment Layer: Curves"),
            QStringLiteral("Nouveau calque de réglage : Courbes") },
        { QStringLiteral("Crop: Apply"), QStringLiteral("Recadrer: Appliquer") },
        { QStringLiteral("Erase: Apply"), QStringLiteral("Effacer : appliquer") },
        { QStringLiteral("Copy of Layer"), QStringLiteral("Copie de Layer") },
        { QStringLiteral("Unknown"), QStringLiteral("Unknown") },
    };
    for (const auto& entry : cases)
        edit(entry.stored);
    EXPECT_EQ(history->actionNameOfLevel(0), QStringLiteral("Origine"));
    // Level 0 is the untouched original, so cases[0] is found at level 1.
    quint64 level = 1;
    for (const auto& entry : cases) {
        EXPECT_EQ(history->actionNameOfLevel(level), entry.shown) << entry.stored.toStdString();
        EXPECT_EQ(history->unlocalizedActionNameOfLevel(level), entry.stored);
        ++level;
    }
    // The last step registered is the one to undo; its name has no entry and is shown as stored.
    EXPECT_EQ(history->undoActionName(), QStringLiteral("Unknown"));
}

TEST_F(HistoryNames, ToolHistoriesNameTheirFirstLevel)
{
    history->setFirstHistoryStepName(QStringLiteral("Erase mode entered"));
    EXPECT_EQ(history->actionNameOfLevel(0), QStringLiteral("Erase mode entered"));
}
