/*
 * Drives free transform in a real document window for the tests built on it. A test opens a
 * document through the base fixture, adds an image layer, enters the transform mode, and then
 * reaches the bar and the frame through the main view's widgets. Drags are sent to the frame as
 * mouse events, and their outcome is read from the frame, the settings or the history's step
 * names. Changes to layers should be followed by settle(), which waits until the history takes
 * registrations again.
 */
#pragma once

#include "tests/AppTools/CropToolsTestSupport.h"
#include "tests/ravx/fixtures/Fixtures.h"

#include "Classes/Service/Settings/QXTransformSettings.h"
#include "Classes/Tools/Transform/QXTransformControlView.h"
#include "Classes/Tools/Transform/QXTransformModeViewController.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>

namespace transformtest {

// A loaded document in the real window with a second image layer over it, and free transform.
class TransformToolsTest : public croptest::CropToolsTest {
protected:
    // A w × h solid red JPEG as a new image layer above the active one, active, stretched
    // (scale mode 1), as the layer menu adds it; its steps settled.
    std::shared_ptr<QXIPLayer> addImageLayer(const std::shared_ptr<QXDocument>& document, int width, int height)
    {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("layer.jpg"));
        if (!fixtures::writeJpeg(path.toStdString(), width, height, fixtures::solid(1, 0, 0)))
            return nullptr;
        const auto processor = document->imageProcessor();
        // The index is the present number of layers, which puts the new one at the end of the
        // list: with one layer there, it gets index 1.
        const auto layer = processor->createImageLayerAtIndex(quint64(processor->layers().size()));
        bool done = false, ok = false;
        // The end of the load and its result are kept apart, so a failed load ends the wait below
        // at once and does not run to the 10 second limit.
        layer->setTextureFromURL(path, [&](bool success, int) {
            ok = success;
            done = true;
        });
        if (!testsupport::waitUntil([&] { return done; }, 10000) || !ok)
            return nullptr;
        layer->setTextureScaleMode(1);
        processor->setActiveLayer(layer);
        settle(document);
        return layer;
    }

    // A document without a history counts as settled. The result of the wait is dropped, so a
    // timeout does not fail the test here; the extra 100 ms let queued events run.
    static void settle(const std::shared_ptr<QXDocument>& document)
    {
        const auto history = document->historyManager();
        testsupport::waitUntil([&] { return !history || !history->disableHistoryRegistration(); });
        testsupport::spinEventLoop(100);
    }

    // Returns null when the mode is not reached within 15 seconds, and also when the bar is not
    // the current container afterwards, so callers assert on the result.
    QXTransformModeViewController* enterTransform(const std::shared_ptr<QXDocument>& document)
    {
        auto& state = *document->appState();
        state.transitStartWithRelease(QXModeTransform);
        if (!mainviewtest::waitForMode(state, QXModeTransform, 15000))
            return nullptr;
        testsupport::spinEventLoop(50);
        return transformBar(document);
    }

    // Goes from the main view to its option handler and on to the container shown there. Each step
    // may give null, for instance while another mode's bar is up.
    static QXTransformModeViewController* transformBar(const std::shared_ptr<QXDocument>& document)
    {
        auto* view = mainviewtest::mainViewOf(document);
        auto* bar = view ? dynamic_cast<QXOptionSegmentViewController*>(view->optionHandler()) : nullptr;
        return bar ? dynamic_cast<QXTransformModeViewController*>(bar->currentContainer()) : nullptr;
    }

    static QXTransformControlView* frameOf(const std::shared_ptr<QXDocument>& document)
    {
        auto* view = mainviewtest::mainViewOf(document);
        if (!view)
            return nullptr;
        // No meta-object of its own: found by its C++ type.
        for (QWidget* child : view->findChildren<QWidget*>())
            if (auto* frame = dynamic_cast<QXTransformControlView*>(child))
                return frame;
        return nullptr;
    }

    static QXTransformSettings& transformSettings(const std::shared_ptr<QXDocument>& document)
    {
        return document->appState()->transformSettings();
    }

    // A left-button drag on the frame from `from` to `to` (the frame's y-up points) in `steps`.
    static void dragFrame(QXTransformControlView& frame, const QPointF& from, const QPointF& to, int steps = 4)
    {
        // Points come in y-up and are turned into the widget's own coordinates first. As Qt does
        // for real moves, a move names no causing button and reports the left one as held.
        const auto send = [&](QEvent::Type type, const QPointF& yUp, Qt::MouseButtons buttons) {
            const QPointF local = frame.flipped(yUp);
            QMouseEvent event(type, local, frame.mapToGlobal(local),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(&frame, &event);
        };
        // With the default four steps, a drag from 0 to 80 moves to 20, 40, 60 and 80. The last
        // move already stands on the target, so the release adds no distance.
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int i = 1; i <= steps; ++i)
            send(QEvent::MouseMove, from + (to - from) * double(i) / steps, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    // Levels count from 1 up to and including the number of levels. A level without a name adds an
    // empty string, so the name of level n stays at index n - 1.
    static QStringList stepNames(QXHistoryManagerProtocol& history)
    {
        QStringList names;
        for (quint64 level = 1; level <= history.levelsOfHistory(); ++level)
            names << history.unlocalizedActionNameOfLevel(level).value_or(QString());
        return names;
    }
};

} // namespace transformtest
