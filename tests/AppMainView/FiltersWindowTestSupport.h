#pragma once

// Where the filter roads through the real main window start: a picture opened in its window at a
// desktop size, shown and active, in hand mode, with the filters panel's header and list on screen.

#include "tests/AppMainView/MainViewTestHelpers.h"
#include "tests/AppMainView/MainViewTestSupport.h"

#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Application/Window/QXWindowController.h"
#include "Classes/Panels/Effects/AdjustHeader/QXZevAdjustHeaderViewController.h"
#include "Classes/Panels/Effects/AdjustList/QXAdjustListViewController.h"
#include "Classes/Panels/Effects/Catalogue/QXEffectSelectionController.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QTest>

namespace mainviewtest {

// The document's window at `size`, shown and made active as on a desktop; null without one.
inline QXWindow* shownActiveWindow(const std::shared_ptr<QXDocument>& document, QSize size)
{
    QXWindowController* windowController = QXDocumentController::windowControllerOf(*document);
    QXWindow* window = windowController ? windowController->window() : nullptr;
    if (!window)
        return nullptr;
    window->resize(size);
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    testsupport::spinEventLoop(300);
    return window;
}

// The catalogue's row of the filter `identifier` among what it lists now; -1 when it lists none.
inline int catalogueRow(QXEffectSelectionController* catalogue, const QString& identifier)
{
    int row = -1;
    for (size_t i = 0; i < catalogue->rows().size(); ++i)
        if (!catalogue->rows()[i].heading && catalogue->rows()[i].entry.value(QStringLiteral("Identifier")) == identifier)
            row = int(i);
    return row;
}

inline void saveScreenshot(QWidget* widget, const QString& name)
{
    ASSERT_TRUE(widget);
    ASSERT_TRUE(widget->grab().save(screenshotPath(name)));
}

class FiltersWindowTest : public MainViewTest {
protected:
    void TearDown() override
    {
        document.reset();
        MainViewTest::TearDown();
    }

    // A `width` × `height` picture opened in a window of `windowSize`; false when any part of it
    // is missing.
    bool openInWindow(int width, int height, QSize windowSize)
    {
        document = openImage(width, height);
        if (!document || !waitForMode(*document->appState(), QXModeHand))
            return false;
        window = shownActiveWindow(document, windowSize);
        mainView = mainViewOf(document);
        header = shownWidget<QXZevAdjustHeaderViewController>(window);
        list = shownWidget<QXAdjustListViewController>(window);
        return window && mainView && header && list;
    }

    std::shared_ptr<QXDocument> document;
    QXWindow* window = nullptr;
    QXMainViewController* mainView = nullptr;
    QXZevAdjustHeaderViewController* header = nullptr;
    QXAdjustListViewController* list = nullptr;
};

} // namespace mainviewtest
