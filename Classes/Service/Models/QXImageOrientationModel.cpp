/*
 * Relays the orientation notification of one weakly held processor to the model's observers.
 * Replacing the processor sends them nothing by itself.
 */
#include "Classes/Service/Models/QXImageOrientationModel.h"

#include "QXCore/ImageProcessing/QXRavxProcessor.h"

void QXImageOrientationModel::setProcessor(const std::shared_ptr<QXRavxProcessor>& processor)
{
    if (processor == m_processor.lock())
        return;
    m_observer.reset();
    m_processor = processor;
    if (processor)
        m_observer = QXNotificationObserver(QXRavxProcessor::kQXImageProcessorImageOrientationDidChange, processor.get(),
                                            [this](const QXNotification&) { imageOrientationDidChange(); });
}

quint64 QXImageOrientationModel::orientation() const
{
    const auto processor = m_processor.lock();
    // In EXIF, 1 is the upright, unmirrored orientation, so once the processor is gone the image
    // reads as not rotated.
    return processor ? processor->orientation() : 1;
}

void QXImageOrientationModel::imageOrientationDidChange()
{
    notifyObserversWithSelector<QXImageOrientationModelObservingProtocol>(
        [this](auto& observer) { observer.imageOrientationDidChange(this); });
}
