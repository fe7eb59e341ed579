#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <memory>

class QXContentValidationService;
class QXFileWrapper;
class QXMainModelProtocol;
class QXModelContainer;
class QXNotificationObserver;

// What a list of documents tells its entries: where their cached packages go, the package
// kept under a synchronisation identifier, and that a row's preview changed.
class QXModelContainerDelegate {
public:
    virtual ~QXModelContainerDelegate() = default;
    virtual QString catalogTemporaryFolderForModelContainer(QXModelContainer& container) = 0;
    virtual std::shared_ptr<QXFileWrapper> fileWrapperForSyncUUID(const QString& syncUUID) = 0;
    virtual void thumbnailDidChange(QXModelContainer& container) = 0;
};

// One entry of a list of documents: an image file, a project package, or a package the
// delegate keeps under an identifier; its document is loaded on demand and, when replaced,
// saved into a cached package so that the list keeps few documents loaded. Its preview is
// the file's thumbnail until the preview generator has rendered the edits. Main thread.
//
// Cached packages live in a private folder of ours (the delegate's folder only when it is
// one) under names we make; nothing else is ever deleted.
class QXModelContainer : public std::enable_shared_from_this<QXModelContainer> {
public:
    static constexpr double kThumbnailMaxSide = 100;

    static std::shared_ptr<QXModelContainer> initWithImageUrl(const QUrl& imageURL);
    static std::shared_ptr<QXModelContainer> initWithModelWrapper(std::shared_ptr<QXFileWrapper> wrapper);
    ~QXModelContainer();

    const QUrl& imageURL() const { return m_imageURL; }
    const std::shared_ptr<QXFileWrapper>& modelWrapper() const { return m_modelWrapper; }
    // Where the container cached its package (empty when the wrapper is not one it wrote).
    const QString& cachedPackagePath() const { return m_cachePath; }
    const QString& syncUUID() const { return m_syncUUID; }
    const std::shared_ptr<QXMainModelProtocol>& model() const { return m_model; }
    const QImage& preview() const { return m_preview; }
    bool haveActualPreview() const { return m_haveActualPreview; }
    QXContentValidationService& contentValidationService();
    void setDelegate(std::weak_ptr<QXModelContainerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<QXModelContainerDelegate> delegate() const { return m_delegate.lock(); }

    // The document, loaded now when there is none.
    std::shared_ptr<QXMainModelProtocol> initializeModel();
    void setModel(std::shared_ptr<QXMainModelProtocol> model);
    void setModelWrapper(std::shared_ptr<QXFileWrapper> wrapper);
    void applySyncUUID(const QString& syncUUID);
    void setPreview(const QImage& preview);
    void applyGeneratedPreview(const QImage& preview);
    void requestGenerateThumbnail();
    void cancelGenerateThumbnail();
    // Where a package of this container is cached: a new name of ours in the cache folder.
    QString casheURLForFileWrapper(const QXFileWrapper& wrapper);
    // The loaded document's processed thumbnail changed.
    void thumbnailDidChange();
    // The folder cached packages and the generator's small files go to.
    QString temporaryFolder();

private:
    QXModelContainer() = default;
    void deleteCachedPackage();

    QUrl m_imageURL;
    std::shared_ptr<QXFileWrapper> m_modelWrapper;
    QString m_cachePath; // the cached package of m_modelWrapper, when it was written by us
    QString m_syncUUID;
    std::shared_ptr<QXMainModelProtocol> m_model;
    std::unique_ptr<QXNotificationObserver> m_thumbnailObserver;
    QImage m_preview;
    bool m_haveActualPreview = false;
    std::unique_ptr<QXContentValidationService> m_contentValidationService;
    std::weak_ptr<QXModelContainerDelegate> m_delegate;
};
