#pragma once

#include "tests/AppMainView/MainViewTestHelpers.h"
#include "tests/AppMainView/MainViewTestSupport.h"

#include "Classes/Application/MainView/RightPanel/QXOptionSegmentViewController.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXModes.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "Classes/Tools/Erase/QXEraseModeOptionSegment.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "tests/ravx/fixtures/Fixtures.h"

#include <QDir>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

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

    // The erase mode entered with the brush at `radius` and one stroke on the canvas through
    // `pixels` (image pixels, rows from the top, of a picture `height` rows high): its bar, or
    // null when the mode did not come.
    QXEraseModeOptionSegment* eraseStroke(const std::shared_ptr<QXDocument>& document, float radius,
                                          const std::vector<QPointF>& pixels, int height)
    {
        document->appState()->eraseSettings().setBrushRadius(radius);
        if (!enterMode(document, QXModeErase) || pixels.empty())
            return nullptr;
        auto* eraseBar = bar<QXEraseModeOptionSegment>(document);
        settle(document);
        QXImageView* view = preview(document)->imageView();
        const auto at = [&](QPointF pixel) {
            return qtPoint(view, view->transformPointFromCroppedImageCoordinateSystem(QPointF(pixel.x(), height - pixel.y())));
        };
        QWidget* input = view->viewport(); // the graphics view's input arrives on its viewport
        QTest::mousePress(input, Qt::LeftButton, Qt::NoModifier, at(pixels.front()));
        for (size_t i = 1; i + 1 < pixels.size(); ++i)
            QTest::mouseMove(input, at(pixels[i]));
        QTest::mouseRelease(input, Qt::LeftButton, Qt::NoModifier, at(pixels.back()));
        settle(document);
        return eraseBar;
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
