#pragma once

#include "QXCore/ImageProcessing/QXZivezor18ImageProcessorProtocol.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QXHDRSettingsProtocol;
class QXIPLayer;

// The processor of a document made from bracketed exposures of one scene, as the merge sheet
// and the layer panels use it.
class QXHDRImageProcessorProtocol : public virtual QXZivezor18ImageProcessorProtocol {
public:
    ~QXHDRImageProcessorProtocol() override = default;

    // Merge options; none until set or until the first merge puts in the defaults.
    virtual std::shared_ptr<QXHDRSettingsProtocol> hdrSettings() const = 0;
    virtual void setHdrSettings(std::shared_ptr<QXHDRSettingsProtocol> settings) = 0;
    // The bracket files, in the order given.
    virtual QStringList paths() const = 0;
    virtual void setPaths(const QStringList& paths) = 0;
    // The brackets' exposure values: none for fewer than two files; found once, then kept.
    virtual std::optional<QList<double>> hdrEVValues() = 0;
    virtual void setHdrEVValues(const std::optional<QList<double>>& values) = 0;

    // Adds one bracket file as an image layer named `layerName` at `index` (main thread; the
    // file is read in the background and the completion runs on the main thread, with
    // nothing when the file could not be read).
    using BracketLayerCompletion = std::function<void(std::shared_ptr<QXIPLayer>)>;
    virtual void createBracketImageLayerAtIndex(quint64 index, const QString& layerName, const QString& imagePath,
                                                BracketLayerCompletion completion)
        = 0;
};
