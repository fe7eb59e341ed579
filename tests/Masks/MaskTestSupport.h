/*
 * Wires one history manager into both a processor and a document, so that a test can act through
 * the app state, the processor or a mask and then read the resulting history level and step name.
 * Mode changes and gradient previews end in settle(), which waits for history registration to be
 * on and lets pending events run before the test looks at results. The pixel helpers supply a
 * picture with known values and take a copy of a mask's values.
 */
#pragma once

// A small real document for the mask tools' tests: the real processor over a picture that
// brightens left to right, the real history and app state, the command layer and the mask
// tools' classes registered.

#include "Classes/Commands/QXCommandsRegistration.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Masks/QXMasksRegistration.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXIPMask.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/QXCoreInjectorService.h"
#include "QXCore/Services/History/QXHistoryManager.h"
#include "ravx/processor/ImageLayer.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>

#include <functional>
#include <memory>

namespace maskstest {

using testsupport::waitUntil;

inline std::shared_ptr<QXIPImageLayer> rampPicture(int width, int height)
{
    auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { width, height });
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // At width 160, column 0 gives 0.1, column 80 gives 0.5 and column 159 gives 0.895.
            // With the channel factors the lowest value is 0.08, so no channel starts out at 0 or
            // 1.
            const float v = 0.1f + 0.8f * float(x) / float(width);
            data->at(x, y) = ravx::PixelRGB<float> { v, v * 0.9f, v * 0.8f };
        }
    return std::make_shared<QXIPImageLayer>(std::make_shared<ravx::ImageLayer>(ravx::Image::create(data)));
}

class MaskDocument {
public:
    explicit MaskDocument(int width = 160, int height = 120)
    {
        QXBundle::appBundle().setResourcePath(testsupport::sourceDir() + QStringLiteral("/Resources"));
        QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
        qxcommands::registerCommandClasses();
        qxmasks::registerMaskClasses();
        history = std::make_shared<QXHistoryManager>();
        processor = QXRavxProcessor::create();
        processor->setHistoryManager(history);
        processor->setInitialLayer(rampPicture(width, height));
        // A false return leads to a created layer, because last() below needs a list that is not
        // empty.
        if (!processor->useInitialLayerAsFirst())
            processor->createLayer();
        processor->setActiveLayer(processor->layers().last(), true);
        document = QXDocument::create();
        document->setHistoryManager(history);
        document->setImageProcessor(processor);
        document->appState()->transitStartWithRelease(2);
        settle();
    }
    // Runs before the members are released, so the document closes while its processor and history
    // still exist.
    ~MaskDocument() { document->close(); }

    void settle()
    {
        waitUntil([this] { return !history->disableHistoryRegistration(); });
        QCoreApplication::processEvents();
    }

    std::shared_ptr<QXIPLayer> layer() const { return std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer()); }
    std::shared_ptr<QXAppStateService> state() const { return document->appState(); }
    quint64 level() const { return history->currentLevelOfHistory(); }
    QString lastStep() const { return history->actionNameOfLevel(level()).value_or(QString()); }

    // Makes `layer` edited and enters `mode` as the mask tool menu does.
    void enterMode(quint64 mode, const std::shared_ptr<QXIPLayer>& edited)
    {
        // Set before the transition, so that whatever the mode does on entry already finds this
        // layer as the edited one.
        processor->setEditedLayer(edited);
        state()->transitStartWithRelease(mode);
        settle();
    }

    // What the canvas does with a gradient report: the preview on the edited mask, history off.
    void previewGradient(const std::shared_ptr<QXIPLayer>& target, bool lowRes)
    {
        history->setDisableHistoryRegistration(true);
        target->mask()->generateGradientWithBlend(0.2, QPointF(0.5, 0.5), 0, lowRes, false);
        // Has to come before settle(), which waits for registration to be on. It switches
        // registration on whatever its state was before the call.
        history->setDisableHistoryRegistration(false);
        settle();
    }
    void previewRadial(const std::shared_ptr<QXIPLayer>& target, bool lowRes)
    {
        history->setDisableHistoryRegistration(true);
        // The mask is used without a check, so the target must have one.
        target->mask()->generateRadialGradientWithPoint(QPointF(0.5, 0.5), 0, 0.1, 0.3, 1, false, lowRes);
        history->setDisableHistoryRegistration(false);
        settle();
    }

    std::shared_ptr<QXHistoryManager> history;
    std::shared_ptr<QXRavxProcessor> processor;
    std::shared_ptr<QXDocument> document;
};

// The engine mask's values, or nothing when the layer has none.
inline std::vector<float> maskValues(const std::shared_ptr<QXIPLayer>& layer)
{
    const auto mask = layer->getMask();
    // A mask without a buffer also gives an empty vector, so an empty result does not tell the two
    // cases apart.
    if (!mask || !mask->buffer())
        return {};
    // Returned by value: a test can keep the values from before a change and compare them with
    // those after it.
    return *mask->buffer();
}

} // namespace maskstest
