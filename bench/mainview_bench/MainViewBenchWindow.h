#pragma once

// The benchmarks' real window: the 24 MP JPEG opened through the document controller on the
// offscreen platform with the standard stack over it, sized for a 1700-px preview, and the event
// loop run until a condition holds. Shared by the benchmarks that time a tool from the user's
// input to the painted canvas.
#include "Classes/Application/Controllers/QXZevDocumentController.h"
#include "Classes/Application/MainView/Main/QXMainViewController.h"
#include "Classes/Application/MainView/RightPanel/QXOptionSegmentViewController.h"
#include "Classes/Application/MainView/StartScreen/QXOnboardingViewController.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXModes.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "BenchInputs.h"
#include "BenchWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mainviewbench {

template <class Done> bool waitFor(Done done, int timeoutMs = 60000)
{
    return bench::waitFor(done, timeoutMs);
}

// A mouse event sent to `widget` at `at` (its own coordinates), with `held` buttons down.
inline void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& at, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    waitFor([&] { return timer.elapsed() >= ms; }, ms + 1000);
}

// The standard stack from the catalogue's filters, each with values of its own (a filter left
// at its defaults renders nothing). The tone curve and the LUT need a curve and a .cube file
// of their own and are not part of it.
inline const std::vector<std::pair<QString, std::vector<std::pair<QString, double>>>>& standardStack()
{
    static const std::vector<std::pair<QString, std::vector<std::pair<QString, double>>>> stack {
        { QStringLiteral("LightAdjustmentLayer"),
            { { QStringLiteral("Exposure"), 0.3 }, { QStringLiteral("Contrast"), 20 },
                { QStringLiteral("Highlights"), -30 }, { QStringLiteral("Shadows"), 25 },
                { QStringLiteral("Whites"), 10 }, { QStringLiteral("Blacks"), -10 } } },
        { QStringLiteral("ColorAdjustmentLayer"),
            { { QStringLiteral("Saturation"), 20 }, { QStringLiteral("Vibrance"), 15 } } },
        { QStringLiteral("WhiteBalanceAdjustmentLayer"),
            { { QStringLiteral("Temperature"), 15 }, { QStringLiteral("Tint"), 5 } } },
        { QStringLiteral("StructureAdjustmentLayer"), { { QStringLiteral("Amount"), 40 } } },
        { QStringLiteral("VignetteAdjustmentLayer"), { { QStringLiteral("Amount"), 40 } } },
        { QStringLiteral("SharpenAdjustmentLayer"), { { QStringLiteral("Amount"), 40 } } },
    };
    return stack;
}

// Adds the standard stack's filters to `top`; answers the first (the light filter), none when
// the catalogue lacks one.
inline std::shared_ptr<QXIPLayer> addStandardStack(const std::shared_ptr<QXIPLayer>& top)
{
    const auto provider = QXIPEffectsProvider::sharedEffectsProvider();
    std::shared_ptr<QXIPLayer> first;
    for (const auto& entry : standardStack()) {
        const auto filter = provider->makeAdjustmentLayer(entry.first, top);
        if (!filter)
            return nullptr;
        top->addLayer(filter);
        for (const auto& effect : filter->effects())
            for (const auto& setting : entry.second)
                if (const auto p = effect->parameterWithIdentifier(setting.first))
                    p->setValue(setting.second);
        if (!first)
            first = filter;
    }
    return first;
}

// The first paint of the image view after a new picture reached it. The hook runs where the
// picture arrives: its paint may come in the same pass of the event loop, before any later
// look at the frame count could see it.
class PaintAfterArrival {
public:
    explicit PaintAfterArrival(QXImageView* view)
        : m_view(view)
    {
    }
    void arrived()
    {
        if (!m_framesAtArrival)
            m_framesAtArrival = m_view->paintedFrameCount();
    }
    void reset() { m_framesAtArrival.reset(); }
    bool hasArrived() const { return m_framesAtArrival.has_value(); }
    bool waitPainted(int timeoutMs)
    {
        return waitFor([&] { return m_framesAtArrival && m_view->paintedFrameCount() > *m_framesAtArrival; }, timeoutMs);
    }

private:
    QXImageView* m_view;
    std::optional<quint64> m_framesAtArrival;
};

struct BenchWindow {
    QXZevDocumentController controller;
    std::shared_ptr<QXDocument> document;
    // The picture's layer, which holds the standard stack's filters, and the stack's light filter.
    std::shared_ptr<QXIPLayer> picture;
    std::shared_ptr<QXIPLayer> light;

    // Opens `path` (the benchmark JPEG by default) and puts the standard stack over it; false
    // when it did not load into the hand mode.
    bool open(const std::string& path = bench::in24Jpeg())
    {
        QXOnboardingViewController::setSavedSettings({ { QXOnboardingViewController::kOnboardingAlreadyShownKey, true } });
        controller.setPluginMode(false);
        controller.setQuitApplication([] { });
        controller.openUntitledDocumentAndDisplay(true, nullptr);
        spin(100);
        controller.openDocumentWithContentsOfURL(QUrl::fromLocalFile(QString::fromStdString(path)), true, {});
        if (!waitFor([&] {
                document = std::dynamic_pointer_cast<QXDocument>(controller.currentMainModel());
                return document && document->documentLoaded() && document->appState()->currentMode() == QXModeHand;
            }))
            return false;
        picture = document->imageProcessor()->activeIPLayer();
        light = addStandardStack(picture);
        if (!light)
            return false;
        // In front, as the window a user works in: tools and lenses answer only there.
        if (QWidget* window = mainView() ? mainView()->window() : nullptr) {
            window->resize(1780, 1213);
            window->activateWindow();
            QApplication::setActiveWindow(window);
            waitFor([&] { return QApplication::activeWindow() == window; }, 5000);
        }
        spin(1500);
        return canvas() != nullptr;
    }
    ~BenchWindow()
    {
        if (document && document->appState()->currentMode() != QXModeHand) {
            document->appState()->transitStartWithRelease(QXModeHand);
            waitFor([&] { return document->appState()->currentMode() == QXModeHand; }, 15000);
        }
        for (const auto& open : std::vector(controller.documents()))
            open->close();
        spin(200);
    }

    QXMainViewController* mainView() const
    {
        return document ? dynamic_cast<QXMainViewController*>(document->mainViewController()) : nullptr;
    }
    QXPreviewViewController* canvas() const
    {
        return mainView() ? dynamic_cast<QXPreviewViewController*>(mainView()->previewHandler()) : nullptr;
    }
    // The option bar's controller of the mode in force, as `Bar`.
    template <class Bar> Bar* bar() const
    {
        auto* option = mainView() ? dynamic_cast<QXOptionSegmentViewController*>(mainView()->optionHandler()) : nullptr;
        return option ? dynamic_cast<Bar*>(option->currentContainer()) : nullptr;
    }
    bool enter(quint64 mode)
    {
        document->appState()->transitStartWithRelease(mode);
        return waitFor([&] { return document->appState()->currentMode() == mode; });
    }
};

} // namespace mainviewbench
