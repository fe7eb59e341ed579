/*
 * Shows one Amount slider and switches it on or off by asking the layer whether its image has a
 * sky. updateUI() queues the question on the processing queue, and the result comes back on the
 * main thread to skyAnswer(), which sets the slider. Processing notifications, parameter changes
 * and a new effect all lead to updateUI(), so the state follows the image. Answers arrive later
 * than the questions, hence the panel and the layer are held weakly and checked again on return.
 */
#include "Classes/Panels/Special/Filters/QXSkyEnhancerEffectViewController.h"

#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Panels/Effects/Params/QXParamViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "Platform/QXDispatch.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QVBoxLayout>

namespace {
const QString kAmount = QStringLiteral("Amount");
} // namespace

QXSkyEnhancerEffectViewController::QXSkyEnhancerEffectViewController(QWidget* parent)
    : QXCustomEffectViewController(parent)
{ }

void QXSkyEnhancerEffectViewController::viewDidLoad()
{
    contentLayout()->setContentsMargins(16, 2, 16, 6);
    m_amountContainer = new QXContainer(this);
    m_amountContainer->setFixedHeight(38);
    contentLayout()->addWidget(m_amountContainer);
    configureView();
}

QWidget* QXSkyEnhancerEffectViewController::amountSlider() const
{
    return paramViewControllerForIdentifier(kAmount);
}

void QXSkyEnhancerEffectViewController::setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel)
{
    // Observers are removed before the base class takes the new view model and added again
    // afterwards, because the records are built from the main model's processor at that moment.
    remNotificationObserversForMainModel();
    QXCustomEffectViewController::setViewModel(viewModel);
    const auto effect = viewModel ? viewModel->effect() : nullptr;
    // The stored address serves only to notice a different effect; the same effect in a new view
    // model keeps its existing controls.
    if (effect.get() != m_shownEffect) {
        m_shownEffect = effect.get();
        configureView();
    }
    if (mainModel())
        addNotificationObserversForMainModel();
}

QList<QXNotificationObserverRecord> QXSkyEnhancerEffectViewController::notificationObserversForMainModel()
{
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto processor = document ? document->imageProcessor() : nullptr;
    // Without a processor there is no object to observe, so the list is empty.
    if (!processor)
        return {};
    const auto changed = [this](const QXNotification&) { updateUI(); };
    return { QXNotificationObserverRecord::instanceWithTarget(
                 this, changed, QXRavxProcessor::kQXImageProcessorDidEndProcessingNotification, processor.get()),
        QXNotificationObserverRecord::instanceWithTarget(
            this, changed, QXRavxProcessor::kQXImageProcessorDidStartProcessingNotification, processor.get()) };
}

void QXSkyEnhancerEffectViewController::configureView()
{
    if (!isViewLoaded())
        return;
    configureContainer(m_amountContainer, kAmount);
    // The slider stays disabled until an answer arrives, so it cannot be dragged on an image not
    // yet known to have a sky.
    if (QWidget* slider = amountSlider())
        slider->setEnabled(false);
    updateUI();
}

void QXSkyEnhancerEffectViewController::updateUI()
{
    const auto model = viewModel();
    const auto layer = model ? model->layer() : nullptr;
    if (!isViewLoaded() || !layer)
        return;
    QPointer<QXSkyEnhancerEffectViewController> guard(this);
    // The weak pointer keeps a waiting question from prolonging the layer's life. If the layer has
    // gone, sky is false and the second lock() gives null, which skyAnswer() ignores.
    std::weak_ptr<QXIPLayer> asked = layer;
    // Queued on the processor's own queue while the document still holds it: a question still
    // waiting when the document closes goes with the queue. Asked from a pool thread, it would
    // borrow the queue and could reach it after the processor had gone.
    layer->performOnParentProcessingQueueBlock(
        [guard, asked] {
            const auto strong = asked.lock();
            const bool sky = strong && strong->hasSky();
            qxdispatch::asyncMain(
                whileAlive(guard, [asked, sky](auto* self) { self->skyAnswer(asked.lock(), sky); }));
        },
        false);
}

void QXSkyEnhancerEffectViewController::skyAnswer(const std::shared_ptr<QXIPLayer>& layer, bool hasSky)
{
    const auto model = viewModel();
    // If the user moves from layer A to layer B while A's question waits, A's answer finds B in
    // the model and must not change B's slider.
    if (!layer || !model || model->layer() != layer)
        return;
    if (QWidget* slider = amountSlider())
        slider->setEnabled(hasSky);
}
