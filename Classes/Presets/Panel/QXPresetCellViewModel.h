#pragma once

#include "Frameworks/QXServices/UI/Base/QXAbstractViewModel.h"
#include "Platform/QXError.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>

class QXOperation;
class QXOperationQueue;
class QXPreset;
class QXPresetCellViewModel;
class QXThumbnailGenerating;

class QXPresetCellViewModelObservingProtocol : public QXAbstractModelObservingProtocol {
public:
    virtual void didChangePreset(QXPresetCellViewModel*) { }
    virtual void didUpdateThumbnailImage(QXPresetCellViewModel*) { }
};

// The model behind one cell of the preset strip: renders the cell's thumbnail (the preset's
// layers built in thumbnail mode, then the renderer) and carries the preset's own actions.
// Main thread; the builds of every cell model run one at a time on one shared queue.
class QXPresetCellViewModel : public QXAbstractViewModel, public std::enable_shared_from_this<QXPresetCellViewModel> {
public:
    static inline const QString kQueueName = QStringLiteral("PresetCellViewModelOperationQueue");
    static inline const QString kBuildOperationFormat = QStringLiteral("CreateLayersOperation_%1");
    static inline const QString kRenameFailedText = QStringLiteral("The preset could not be renamed");
    static inline const QString kExportFailedText = QStringLiteral("The preset could not be exported");

    QXPresetCellViewModel(std::shared_ptr<QXPreset> preset, QString imageKey, QSizeF imageSize,
                          std::shared_ptr<QXThumbnailGenerating> generator);
    ~QXPresetCellViewModel() override;

    static QXOperationQueue& sharedQueue();
    // Whether cells render thumbnails at all (on unless a test turns it off).
    static void setThumbnailRenderingEnabled(bool enabled);
    static bool isThumbnailRenderingEnabled();

    std::shared_ptr<QXPreset> preset() const { return m_preset; }
    void setPreset(std::shared_ptr<QXPreset> preset);
    QString thumbnailImageKey() const { return m_thumbnailImageKey; }
    QSizeF thumbnailSize() const { return m_thumbnailSize; }
    std::shared_ptr<QXThumbnailGenerating> thumnailManager() const { return m_thumnailManager; }
    QImage renderedImage() const { return m_renderedImage; }
    void setRenderedImage(const QImage& image);
    std::shared_ptr<QXOperation> renderOperation() const { return m_renderOperation; }
    // Cancels the held delivery when another (or none) replaces it.
    void setRenderOperation(std::shared_ptr<QXOperation> operation);

    void renderThumbnail();
    void cancelThumbnailRender() { setRenderOperation(nullptr); }
    void resetThumbnail();
    // Shown only while nothing was rendered.
    void setTemporaryImage(const QImage& image);

    bool showPresetInFinder();
    bool deletePreset();
    // Replaces a file already there (the save dialog asked first); false with the reason otherwise.
    bool exportPresetToURL(const QString& path, QXError* error = nullptr);
    bool supportRenaming() const { return m_preset != nullptr; }
    bool isFavoritePreset() const;
    bool isEditablePreset() const;
    QString presetName() const;
    // Renames the stored preset; on failure the preset keeps its old name and `error` says why.
    bool setPresetName(const QString& name, QXError* error = nullptr);

private:
    // A file, or a package folder with its tree.
    static bool copyItem(const QString& from, const QString& to);

    std::shared_ptr<QXPreset> m_preset;
    QString m_thumbnailImageKey;
    QSizeF m_thumbnailSize;
    std::shared_ptr<QXThumbnailGenerating> m_thumnailManager;
    QImage m_renderedImage;
    std::shared_ptr<QXOperation> m_renderOperation;
    std::shared_ptr<QXOperation> m_buildOperation;
};
