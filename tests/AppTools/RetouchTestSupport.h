#pragma once

#include "tests/AppMainView/MainViewTestHelpers.h"
#include "tests/AppMainView/MainViewTestSupport.h"

#include "Classes/Application/MainView/RightPanel/QXOptionSegmentViewController.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXModes.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "tests/ravx/fixtures/Fixtures.h"

#include <QDir>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace retouchtest {

// A loaded picture in the real window, made active so the overlays track the pointer.
class RetouchToolsTest : public mainviewtest::MainViewTest {
protected:
    std::shared_ptr<QXDocument> openSettled(int width = 400, int height = 300)
    {
        return settled(openImage(width, height));
    }

    // A JPEG of our own pattern, opened in the window.
    std::shared_ptr<QXDocument> openPicture(int width, int height, const fixtures::Pattern& pattern)
    {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("picture.jpg"));
        if (!fixtures::writeJpeg(path.toStdString(), width, height, pattern))
            return nullptr;
        const auto document = openFile(path);
        return document ? settled(document) : nullptr;
    }

    std::shared_ptr<QXDocument> settled(std::shared_ptr<QXDocument> document)
    {
        if (!document || !mainviewtest::waitForMode(*document->appState(), QXModeHand, 10000))
            return nullptr;
        settle(document);
        if (QWidget* window = mainviewtest::mainViewOf(document)->window()) {
            window->activateWindow();
            QApplication::setActiveWindow(window);
            testsupport::waitUntil([window] { return window->isActiveWindow(); }, 2000);
        }
        return document;
    }

    static bool enterMode(const std::shared_ptr<QXDocument>& document, quint64 mode)
    {
        document->appState()->transitStartWithRelease(mode);
        if (!mainviewtest::waitForMode(*document->appState(), mode, 15000))
            return false;
        testsupport::spinEventLoop(100);
        return true;
    }

    // Registration back on and the run loop turned, so the next step records.
    static void settle(const std::shared_ptr<QXDocument>& document)
    {
        if (const auto history = document->historyManager())
            testsupport::waitUntil([&] { return !history->disableHistoryRegistration(); });
        testsupport::spinEventLoop(100);
    }

    template <class Bar> static Bar* bar(const std::shared_ptr<QXDocument>& document)
    {
        auto* view = mainviewtest::mainViewOf(document);
        auto* options = view ? dynamic_cast<QXOptionSegmentViewController*>(view->optionHandler()) : nullptr;
        return options ? dynamic_cast<Bar*>(options->currentContainer()) : nullptr;
    }

    template <class T> static T* findWidget(QWidget* root) { return mainviewtest::findWidget<T>(root); }

    static QXPreviewViewController* preview(const std::shared_ptr<QXDocument>& document)
    {
        auto* view = mainviewtest::mainViewOf(document);
        return view ? findWidget<QXPreviewViewController>(view->window()) : nullptr;
    }

    // A y-up point of `view` as the widget's own Qt point.
    static QPoint qtPoint(const QWidget* view, const QPointF& yUp)
    {
        return QPointF(yUp.x(), view->height() - yUp.y()).toPoint();
    }

    static int channelDistance(const QColor& a, const QColor& b)
    {
        return std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) });
    }
};

} // namespace retouchtest
