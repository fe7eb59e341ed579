#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QXHistoryManagerProtocol;
class QXMainModelProtocol;
class QXModelContainer;
class QXRavxProcessor;

// Renders the edited previews of model containers one at a time: the file's small thumbnail
// becomes the canvas of a processor that carries the package's history, and the result is the
// container's preview. The processor of the last package is kept for the next container with
// the same synchronisation identifier. The shown containers go first and are never dropped by
// a cancel. Main thread; the engine renders on its own queues.
class QXPreviewWithEffectsGenerator {
public:
    static constexpr double kThumbnailMaxSide = 100;
    static constexpr int kJpegQuality = 80;

    static QXPreviewWithEffectsGenerator& sharedPreviewWithEffectsGenerator();

    void generatePreviewForModelContainer(const std::shared_ptr<QXModelContainer>& container);
    void cancelGeneratePreviewForModelContainer(const std::shared_ptr<QXModelContainer>& container);
    void makeHigherPriorityForContainers(const QList<std::shared_ptr<QXModelContainer>>& containers);

    const QList<std::shared_ptr<QXModelContainer>>& containersToGenerate() const { return m_containersToGenerate; }
    const std::shared_ptr<QXModelContainer>& workingContainer() const { return m_workingContainer; }
    const std::shared_ptr<QXRavxProcessor>& workingProcessor() const { return m_workingProcessor; }
    // Processors made so far (tests look at it).
    int processorsMade() const { return m_processorsMade; }

    // The small thumbnail of a file (the shared thumbnail cache unless tests put another).
    using ThumbnailSource = std::function<void(const QString& path, double maxSide, std::function<void(const QImage&)>)>;
    void setThumbnailSourceForTesting(ThumbnailSource source) { m_thumbnailSource = std::move(source); }

private:
    QXPreviewWithEffectsGenerator() = default;
    void startGenerate();
    void makeProcessorForCurrentContainer();
    void continueGenerateForConfiguredProcessor();
    void applyNewCanvasImageFromURL(const QString& path);
    void completeWithResult(const QImage& result);
    void thumbnailForPath(const QString& path, std::function<void(const QImage&)> completion);

    QList<std::shared_ptr<QXModelContainer>> m_containersToGenerate;
    std::shared_ptr<QXModelContainer> m_workingContainer;
    std::shared_ptr<QXRavxProcessor> m_workingProcessor;
    std::shared_ptr<QXHistoryManagerProtocol> m_historyManager;
    std::shared_ptr<QXMainModelProtocol> m_workingDocument; // holds the package the history came from
    QString m_workingWrapperUUID;
    QString m_workingImagePath;
    QList<std::shared_ptr<QXModelContainer>> m_visibleContainers;
    ThumbnailSource m_thumbnailSource;
    int m_processorsMade = 0;
};
