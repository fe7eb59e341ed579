// A move of the view at the scale of the last picture: the picture's pixels move with it, and
// only the strips the move uncovered are rendered, in one request, then joined to them. The
// strips are parts of the new region's render, neighbourhood filters reading beyond them.
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Canvas/Preview/QXRegionShift.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <utility>

void QXPreviewViewController::forgetRegionPicture()
{
    m_regionPicture.reset();
    ++m_regionMove;
    for (QImage& spare : m_spareRegionPictures)
        spare = QImage();
}

bool QXPreviewViewController::renderMovedRegion()
{
    const auto processor = m_workingProcessor;
    // The view lets its picture go when its region moves; any other picture shown since (a
    // stroke's) has made the kept one go too.
    const auto shown = imageView()->previewImage();
    if (!m_regionPicture || !processor || !processor->isLoaded() || m_regionPicture->processor.lock() != processor
        || (shown && shown != m_regionPicture->image))
        return false;
    const QXUpdatePreviewRequestParameters to = obtainPreviewRequestParametersForScale(1.0);
    const QImage lastPicture = m_regionPicture->image->image();
    const auto shift = QXRegionShift::between(m_regionPicture->parameters, lastPicture.size(), to);
    if (!shift)
        return false;
    ++m_counters.fullRequests;
    const quint64 number = ++m_regionMove;
    const RegionPicture last = *m_regionPicture;
    const std::weak_ptr<QXRavxProcessor> weakProcessor = processor;
    const std::weak_ptr<QXMainModelProtocol> weakDocument = m_document;
    processor->processImageRectParts(to.roi, to.size, shift->strips, true,
        whileAlive(this, [number, weakProcessor, weakDocument, last, lastPicture, to, shift = *shift](
                             QXPreviewViewController* self, QList<QImage> pictures, QList<QImage> originals,
                             std::optional<QString> hash) {
            const auto processor = weakProcessor.lock();
            const auto document = weakDocument.lock();
            if (number != self->m_regionMove || !processor || processor != self->m_workingProcessor || !document
                || self->m_document.lock() != document) {
                ++self->m_counters.dropped;
                return;
            }
            // Strips of another state of the stack, or none: the whole region instead.
            const QImage joined = hash == last.stateHash
                ? shift.join(lastPicture, pictures, std::exchange(self->m_spareRegionPictures[0], {}))
                : QImage();
            if (joined.isNull()) {
                self->forgetRegionPicture();
                self->updatePreviewWithQualityScale(1.0, true, processor, {});
                return;
            }
            // The unedited picture for compare follows when its strips came whole.
            std::shared_ptr<QXIPImage> originalJoined;
            if (last.original) {
                const QImage joinedOriginal
                    = shift.join(last.original->image(), originals, std::exchange(self->m_spareRegionPictures[1], {}));
                if (!joinedOriginal.isNull())
                    originalJoined = std::make_shared<QXIPImage>(joinedOriginal);
            }
            ++self->m_counters.joinedMoves;
            // The pictures this one replaces are free once the view lets them go.
            self->m_spareRegionPictures[0] = lastPicture;
            if (last.original)
                self->m_spareRegionPictures[1] = last.original->image();
            self->showRegionPicture(*document, processor, 1.0, std::make_shared<QXIPImage>(joined), originalJoined,
                last.stateHash, to.roi, to.size, {});
        }));
    return true;
}
