/*
 * Gives each catalogue test a temporary container directory, a new document in mode 2 and a shown
 * catalogue bound to that document. SetUp() builds them in that order and TearDown() takes them
 * apart in reverse. The helpers read the catalogue's rows, find the cell of a filter and add
 * filters by click or by direct call. Those that change something end with settle(), so a test can
 * read the result at once.
 */
#pragma once

// The filter catalogue over the small test document, shown offscreen in a container of its own.

#include "Classes/Panels/Effects/Catalogue/QXEffectSelectionCellController.h"
#include "Classes/Panels/Effects/Catalogue/QXEffectSelectionController.h"
#include "Platform/QXFileManager.h"
#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace cataloguetest {

using effectpanelstest::TestDocument;

// Inline, so that the test files including this header share one definition of each constant.
inline const QString kLight = QStringLiteral("LightAdjustmentLayer");
inline const QString kColor = QStringLiteral("ColorAdjustmentLayer");
inline const QString kDevelop = QStringLiteral("DevelopAdjustmentLayer");

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(container.isValid());
        // Set before the catalogue is made, because its favourites and recents live under this
        // directory; otherwise a test would read and write lists outside its own folder.
        qxfile::setContainerDirectory(container.path());
        doc = std::make_unique<TestDocument>();
        doc->state->transitStartWithRelease(2);
        doc->state->debugModel().setShowDevelopFilters(false);
        catalogue = new QXEffectSelectionController;
        catalogue->resize(280, 760);
        catalogue->setMainModel(static_cast<QObject*>(doc.get()));
        catalogue->show();
        catalogue->setHidden(false);
        settle();
    }
    void TearDown() override
    {
        // Deleted by hand because the catalogue has no parent, and before the document, which it
        // holds as its main model.
        delete catalogue;
        doc.reset();
        qxfile::setContainerDirectory({});
    }

    // Lets the document finish first, then gives the event loop 30 ms for the panel to follow.
    void settle()
    {
        doc->settle();
        testsupport::spinEventLoop(30);
    }
    // The shown row of a filter, or -1.
    int rowOf(const QString& identifier) const
    {
        // Indexes count headings too, so the result can go straight to the table view. A filter
        // listed in several sections gives its first row.
        const auto& rows = catalogue->rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (!rows[i].heading && rows[i].entry.value(QXEffectSelectionController::kIdentifierKey) == identifier)
                return int(i);
        return -1;
    }
    QStringList shownIdentifiers() const
    {
        QStringList ids;
        for (const auto& row : catalogue->rows())
            if (!row.heading)
                ids << row.entry.value(QXEffectSelectionController::kIdentifierKey).toString();
        return ids;
    }
    QList<quint64> headings() const
    {
        QList<quint64> categories;
        for (const auto& row : catalogue->rows())
            if (row.heading)
                categories << row.category;
        return categories;
    }
    // Scrolls the row's centre into view with a vertical margin of 40 before asking for the cell,
    // so that pointer events can reach it. Gives null when the filter has no row.
    QXEffectSelectionCellController* cellFor(const QString& identifier)
    {
        const int row = rowOf(identifier);
        if (row < 0)
            return nullptr;
        catalogue->tableView()->ensureVisible(0, catalogue->tableView()->rectOfRow(row).center().y(), 0, 40);
        testsupport::spinEventLoop(10);
        return catalogue->cellAtRow(row);
    }
    // The pointer moves onto the row and clicks it, as a user adds a filter.
    void clickRow(QXEffectSelectionCellController* cell)
    {
        const QPoint centre = cell->rect().center();
        QTest::mouseMove(cell, centre);
        QTest::mouseClick(cell, Qt::LeftButton, {}, centre);
        settle();
    }
    std::shared_ptr<QXIPLayer> add(const QString& identifier)
    {
        QXEffectSelectionCellController* cell = cellFor(identifier);
        // A non-fatal check plus an early return, because the fatal ASSERT macros cannot be used
        // in a function that returns a value.
        EXPECT_TRUE(cell) << identifier.toStdString();
        if (!cell)
            return nullptr;
        const auto added = cell->addAdjustmentLayerAndClosePopover();
        settle();
        return added;
    }
    QStringList recentIdentifiers() const
    {
        // Reads through the static accessor, not the shown rows, so it works whatever category is
        // selected.
        QStringList ids;
        for (const QVariant& entry : QXEffectSelectionController::getRecentItems())
            ids << entry.toMap().value(QXEffectSelectionController::kIdentifierKey).toString();
        return ids;
    }

    // Declared first and so destroyed last: the folder is still there while the document goes.
    QTemporaryDir container { testsupport::containerFolderTemplate() };
    std::unique_ptr<TestDocument> doc;
    QXEffectSelectionController* catalogue = nullptr;
};

} // namespace cataloguetest
