#pragma once

// What a look at the filter list checks wherever it is shown: the rows stack in order.

#include "Classes/Panels/Effects/AdjustList/QXAdjustListViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXSOutlineView.h"

#include <gtest/gtest.h>

namespace mainviewtest {

// The rows the list shows, top to bottom, each wholly below the one before (the filter rows'
// designed overlap aside).
inline int expectRowsStacked(QXAdjustListViewController* list)
{
    QXSOutlineView* outline = list->outlineView();
    QWidget* workspace = outline->viewAtRow(QXAdjustListViewController::kWorkspaceRow);
    EXPECT_TRUE(workspace && workspace->isVisible()) << "the workspace row shows";
    if (!workspace)
        return 0;
    EXPECT_EQ(workspace->y(), 0);
    EXPECT_GE(workspace->height(), workspace->sizeHint().height());
    int bottom = workspace->geometry().bottom();
    int shown = 0;
    for (int row = 1; row < outline->numberOfRows(); ++row) {
        QWidget* view = outline->viewAtRow(row);
        if (!view || !view->isVisible())
            continue;
        EXPECT_GT(view->y(), bottom + QXAdjustListViewController::kFilterRowBottomOffset - 1) << "row " << row;
        bottom = view->geometry().bottom();
        ++shown;
    }
    return shown;
}

} // namespace mainviewtest
