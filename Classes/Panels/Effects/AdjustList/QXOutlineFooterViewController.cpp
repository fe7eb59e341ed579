/*
 * Paints the bottom row of the filters list and keeps an amount slider in it for the active layer.
 * Two notifications feed it: the document announces a new image processor, and the processor
 * announces a new active layer. Both end in fillWithModel, which moves the processor observation
 * along if needed and remakes the slider only when the layer differs from the one it shows.
 */
#include "Classes/Panels/Effects/AdjustList/QXOutlineFooterViewController.h"

#include "Classes/Panels/Effects/AdjustList/QXAdjustListViewController.h"

#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Panels/Effects/AdjustList/Amount/QXLayerEffectsAmountViewController.h"
#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QPainter>
#include <QVBoxLayout>

QXOutlineFooterViewController::QXOutlineFooterViewController(QWidget* parent)
    : QXViewController(parent)
    , m_amountContainer(new QXContainer(this))
{
    auto* layout = new QVBoxLayout(this);
    // At the sizeHint of 240 by 56 these margins leave 208 by 36 for the slider.
    layout->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(m_amountContainer);
}

QXOutlineFooterViewController::~QXOutlineFooterViewController() = default;

void QXOutlineFooterViewController::paintEvent(QPaintEvent* event)
{
    QPainter(this).fillRect(rect(), QXAdjustListViewController::listBackgroundColor());
    QXViewController::paintEvent(event);
}

QList<QXNotificationObserverRecord> QXOutlineFooterViewController::notificationObserversForMainModel()
{
    QObject* document = mainModel();
    if (!document)
        return {};
    // A new processor (the document loaded another picture) brings another active layer.
    return { QXNotificationObserverRecord::instanceWithTarget(this,
        [this](const QXNotification&) {
            observeProcessor();
            fillWithModel();
        },
        QXDocumentNotification::didChangeImageProcessor(), document) };
}

void QXOutlineFooterViewController::observeProcessor()
{
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto processor = doc ? doc->imageProcessor() : nullptr;
    if (processor.get() == m_observedProcessor)
        return;
    m_observedProcessor = processor.get();
    // Cleared before the null check, so a document without a processor leaves no observation of
    // the old one behind.
    m_processorObserver = {};
    if (processor)
        m_processorObserver = QXNotificationObserver(QXRavxProcessor::kQXImageProcessorActiveLayerDidChange,
            processor.get(), [this](const QXNotification&) { fillWithModel(); });
}

void QXOutlineFooterViewController::fillWithModel()
{
    observeProcessor();
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto processor = doc ? doc->imageProcessor() : nullptr;
    const auto active = processor ? std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer()) : nullptr;
    if (m_amountViewController && active == m_amountViewController->layer())
        return;
    m_amountContainer->removeContent();
    if (m_amountViewController) {
        m_amountViewController->hide();
        // deleteLater waits for the event loop, so a call still running inside the old slider can
        // finish first.
        m_amountViewController->deleteLater();
    }
    // The QPointer would clear only on the actual deletion. Reset at once, it keeps a later call
    // for the same layer from taking the hidden slider for the current one.
    m_amountViewController = nullptr;
    if (!active)
        return;
    m_amountViewController = new QXLayerEffectsAmountViewController(active);
    m_amountContainer->addContentWithAlignCenter(m_amountViewController);
}
