// A move of the view at the scale of the last picture: the picture's pixels move with it, and
// only the strips the move uncovered are rendered, one after another (a newer request of the
// region takes the processor's place from an older one), then joined to them. The strips are
// rendered with the whole stack, neighbourhood filters reading beyond them as for any region.
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Canvas/Preview/QXRegionShift.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <utility>

struct QXPreviewViewController::MovedRegion {
    quint64 number = 0;
    std::weak_ptr<QXRavxProcessor> processor;
    std::weak_ptr<QXMainModelProtocol> document;
    RegionPicture last;
    QImage lastPicture;
    QXUpdatePreviewRequestParameters to;
    QXRegionShift shift;
    QList<QImage> pictures, originals;
};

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
    auto move = std::make_shared<MovedRegion>();
    move->number = ++m_regionMove;
    move->processor = processor;
    move->document = m_document;
    move->last = *m_regionPicture;
    move->lastPicture = lastPicture;
    move->to = to;
    move->shift = *shift;
    renderNextStrip(move);
    return true;
}

void QXPreviewViewController::renderNextStrip(const std::shared_ptr<MovedRegion>& move)
{
    const auto processor = move->processor.lock();
    if (!processor)
        return;
    const auto request
        = QXRegionShift::stripRequest(move->to, move->lastPicture.size(), move->shift.strips[move->pictures.size()]);
    processor->processImageRect(request.first, request.second, true, true,
        whileAlive(this, [move](QXPreviewViewController* self, std::shared_ptr<QXIPImage> preview, std::shared_ptr<QXIPImage>,
                             std::shared_ptr<QXIPImage> original, std::optional<QString> hash, QSizeF, QRectF) {
            const auto processor = move->processor.lock();
            const auto document = move->document.lock();
            if (move->number != self->m_regionMove || !processor || processor != self->m_workingProcessor || !document
                || self->m_document.lock() != document) {
                ++self->m_counters.dropped;
                return;
            }
            const QImage picture = preview ? preview->image() : QImage();
            // A strip of another state of the stack, or none: the whole region instead.
            if (picture.isNull() || hash != move->last.stateHash) {
                self->forgetRegionPicture();
                self->updatePreviewWithQualityScale(1.0, true, processor, {});
                return;
            }
            move->pictures.append(picture);
            move->originals.append(original ? original->image() : QImage());
            if (move->pictures.size() < move->shift.strips.size()) {
                self->renderNextStrip(move);
                return;
            }
            const QImage joined
                = move->shift.join(move->lastPicture, move->pictures, std::exchange(self->m_spareRegionPictures[0], {}));
            if (joined.isNull()) {
                self->forgetRegionPicture();
                self->updatePreviewWithQualityScale(1.0, true, processor, {});
                return;
            }
            // The unedited picture for compare follows when its strips came whole.
            std::shared_ptr<QXIPImage> originalJoined;
            if (move->last.original) {
                const QImage joinedOriginal = move->shift.join(move->last.original->image(), move->originals,
                    std::exchange(self->m_spareRegionPictures[1], {}));
                if (!joinedOriginal.isNull())
                    originalJoined = std::make_shared<QXIPImage>(joinedOriginal);
            }
            ++self->m_counters.joinedMoves;
            // The pictures this one replaces are free once the view lets them go.
            self->m_spareRegionPictures[0] = move->lastPicture;
            if (move->last.original)
                self->m_spareRegionPictures[1] = move->last.original->image();
            self->showRegionPicture(*document, processor, 1.0, std::make_shared<QXIPImage>(joined), originalJoined,
                move->last.stateHash, move->to.roi, move->to.size, {});
        }));
}
