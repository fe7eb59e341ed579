#pragma once

#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/QXZivezor18ImageProcessorProtocol.h"

// The processor of the current editor: the initial layer is the first element of the
// layer list, and previews of the original come with the RAW development applied.
class QXZivezor18Processor : public QXRavxProcessor, public virtual QXZivezor18ImageProcessorProtocol {
public:
    using QXRavxProcessor::createLayerAtIndex;
    bool useInitialLayerAsFirst() const override { return true; }
    // The current editor's image layer always has its develop sublayer, RAW or not.
    void setInitialLayer(const std::shared_ptr<QXIPImageLayer>& layer) override;
    std::shared_ptr<const ravx::RGBImageData> originalImageForPreview() const override
    {
        return cppProcessor()->getOriginalImageWithRawDevelop(true, true);
    }
    // On the calling thread: the compare image, else (quick preview) the lens-corrected
    // one, else the image with its RAW development.
    std::shared_ptr<QXIPImage> obtainOriginalRoiFromLayer(const std::shared_ptr<ravx::BaseLayer>& layer,
                                                          bool quickPreviewMode, bool compare) override;

    static inline const QString kFirstPositionRefusedMessage
        = QStringLiteral("Can't create layer at first position, for this position used initial");
    // Position 0 belongs to the initial layer while it leads the list (nothing is made there);
    // without it a QXIPLayerFirst is made there.
    std::shared_ptr<QXIPLayer> createLayerAtIndex(quint64 index) override;
    std::shared_ptr<QXIPLayer> createImageLayerAtIndex(quint64 index) override;
    // Neither the initial layer nor a develop or dodge-and-burn layer is painted on.
    bool canEditLayer(const std::shared_ptr<QXIPLayer>& layer) const override;
    // The bottom layer stays.
    bool canRemoveLayer(const std::shared_ptr<QXIPLayer>& layer) const override;

protected:
    friend class QXRavxProcessor;
    QXZivezor18Processor() { initializeClass(); }

private:
    // Once per process, when the class is first used: its documents open by content and
    // develop RAW files in the develop layer, not in the reader.
    static void initializeClass();
};
