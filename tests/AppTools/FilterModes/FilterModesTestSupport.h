#pragma once

#include "tests/AppMainView/MainViewTestHelpers.h"
#include "tests/AppMainView/MainViewTestSupport.h"
#include "tests/common/TestSupport.h"

#include "Classes/Application/MainView/RightPanel/QXOptionSegmentViewController.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Panels/Effects/Special/QXSegmentModeEffectViewController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXModes.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace filtermodestest {

// A JPEG loaded in the real main window, settled in hand mode, with helpers to add catalogue
// filters, find their panels in the filter list and walk the mode machine.
class FilterModesTest : public mainviewtest::MainViewTest {
protected:
    std::shared_ptr<QXDocument> openSettled(int width = 600, int height = 400)
    {
        document = openImage(width, height);
        if (!document || !mainviewtest::waitForMode(*document->appState(), QXModeHand, 10000))
            return document = nullptr;
        testsupport::spinEventLoop(50);
        return document;
    }

    QXAppStateService& state() const { return *document->appState(); }
    std::shared_ptr<QXRavxProcessor> processor() const { return document->imageProcessor(); }

    // A catalogue filter on the active layer, made the way the catalogue adds one.
    std::shared_ptr<QXIPLayer> addFilter(const QString& identifier)
    {
        const auto top = std::dynamic_pointer_cast<QXIPLayer>(processor()->activeLayer());
        const auto filter = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(identifier, top);
        top->addLayer(filter);
        settle();
        return filter;
    }

    static std::shared_ptr<QXIPEffect> effectOf(const std::shared_ptr<QXIPLayer>& filter, const QString& identifier)
    {
        for (const auto& effect : filter->effects())
            if (effect->identifier() == identifier)
                return effect;
        return nullptr;
    }

    // The shown panel of that class for the filter, once the filter list has made it.
    template <class Panel> Panel* panelFor(const std::shared_ptr<QXIPLayer>& filter)
    {
        // The list rebinds its rows a little after a change: look once it has.
        testsupport::spinEventLoop(400);
        Panel* found = nullptr;
        testsupport::waitUntil([&] {
            // Our classes carry no meta-object: find by the C++ type.
            for (QWidget* child : window()->findChildren<QWidget*>())
                if (auto* panel = dynamic_cast<Panel*>(child); panel && panel->viewModel() && panel->viewModel()->layer() == filter)
                    found = panel;
            return found != nullptr;
        }, 5000);
        return found;
    }

    QWidget* window() const { return mainviewtest::mainViewOf(document)->window(); }
    QXPreviewViewController* canvas() const
    {
        for (QWidget* child : window()->findChildren<QWidget*>())
            if (auto* canvas = dynamic_cast<QXPreviewViewController*>(child))
                return canvas;
        return nullptr;
    }
    QXContainerProtocol* optionBar() const
    {
        auto* view = mainviewtest::mainViewOf(document);
        auto* bar = view ? dynamic_cast<QXOptionSegmentViewController*>(view->optionHandler()) : nullptr;
        return bar ? bar->currentContainer() : nullptr;
    }

    // The filter's panel, its operation button pushed and the mode in force; null when it did
    // not come. The list may still swap a freshly shown row's panel: then the next one is pushed.
    template <class Panel> Panel* enterFrom(const std::shared_ptr<QXIPLayer>& filter, quint64 mode)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Panel* panel = panelFor<Panel>(filter);
            if (!panel)
                continue;
            panel->operationButton()->click();
            if (mainviewtest::waitForMode(state(), mode, 3000)) {
                settle();
                return panel;
            }
        }
        return nullptr;
    }

    // Pushes the panel's operation button and waits for the mode to be in force.
    bool push(QXSegmentModeEffectViewController* panel, quint64 mode)
    {
        panel->operationButton()->click();
        return mainviewtest::waitForMode(state(), mode, 10000);
    }

    void settle()
    {
        testsupport::waitUntil([&] { return state().currentMode() != QXModeTransit; }, 10000);
        testsupport::spinEventLoop(50);
    }

    std::shared_ptr<QXDocument> document;
};

// A left-button event at a point of `widget` given y-up, as the canvas's overlays count.
inline void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& yUp, Qt::MouseButtons held = Qt::LeftButton)
{
    const QPointF at(yUp.x(), widget->height() - yUp.y());
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace filtermodestest
