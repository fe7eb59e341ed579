#pragma once

#include "Platform/QXOperationQueue.h"
#include "QXCore/ImageProcessing/Clone/QXCloneAndStampProcessorProtocol.h"
#include "QXCore/ImageProcessing/ComputeUnits/ImageDataComputeUnit.h"
#include "QXCore/Services/History/QXHistoryManagerDelegate.h"
#include "ravx/clone/CloneAndStampController.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

// The engine side of the clone tool: paints on its own clamped copy of a rendered image
// through the engine's clone controller, renders results, previews and the unedited image
// for the canvas, and logs every action in a brush stack. The brush stack is also the
// tool's undo state: the processor is the delegate of the tool's own history manager, and
// a restore replays the stored stack from the unedited image.
//
// Public calls on the main thread only. All controller work runs on the processor's
// serial queue; queued work holds the processor weakly and finds it gone after release,
// so a released processor never calls back.
class QXCloneAndStampProcessor : public QXCloneAndStampProcessorProtocol,
                                 public QXHistoryManagerDelegate,
                                 public std::enable_shared_from_this<QXCloneAndStampProcessor> {
public:
    // Posted on the main thread with the processor as sender.
    static inline const QString kQXCloneAndStampClonePointUpdated = QStringLiteral("QXCloneAndStampClonePointUpdated");
    static inline const QString kQXCloneAndStampStampPointUpdated = QStringLiteral("QXCloneAndStampStampPointUpdated");
    static inline const QString kQXCloneAndStampBeginDraw = QStringLiteral("QXCloneAndStampBeginDraw");
    static inline const QString kQXCloneAndStampHistoryUpdated = QStringLiteral("QXCloneAndStampHistoryUpdated");

    // History step names.
    static inline const QString kClonePointUpdatedActionName = QStringLiteral("Clone point updated");
    static inline const QString kStampPointStrokeActionName = QStringLiteral("Brush stroke with new Stamp point");
    static inline const QString kBrushStrokeActionName = QStringLiteral("Brush stroke");

    // Brush-stack entries: "ID" names the kind; numbers are single precision.
    static inline const QString kIDKey = QStringLiteral("ID");
    static inline const QString kSetClonePointID = QStringLiteral("SetClonePoint");
    static inline const QString kSetStampPointID = QStringLiteral("SetStampPoint");
    static inline const QString kBeginStrokeID = QStringLiteral("BeginStroke");
    static inline const QString kEndStrokeID = QStringLiteral("EndStroke");
    static inline const QString kBrushAtPointID = QStringLiteral("BrushAtPoint");
    static inline const QString kAbsolutePointXKey = QStringLiteral("absolutePointX");
    static inline const QString kAbsolutePointYKey = QStringLiteral("absolutePointY");
    static inline const QString kRelativePointXKey = QStringLiteral("relativePointX");
    static inline const QString kRelativePointYKey = QStringLiteral("relativePointY");
    static inline const QString kRelativeBrushRadiusKey = QStringLiteral("relativeBrushRadius");
    static inline const QString kOpacityKey = QStringLiteral("opacity");
    static inline const QString kSoftnessKey = QStringLiteral("softness");
    static inline const QString kDateKey = QStringLiteral("date");
    // The only key of a state file.
    static inline const QString kHistoryBrushStackKey = QStringLiteral("HistoryBrushStack");

    // Points received within this time of a batch's first point are painted together.
    static constexpr qint64 kStrokeBatchMilliseconds = 100;
    // Queue priority of the full-size result.
    static constexpr int kFullResultPriority = -4;

    // A processor over a clamped copy of `imageData`, configured. `processMask` (may be
    // null) says where the image is.
    static std::shared_ptr<QXCloneAndStampProcessor> create(std::shared_ptr<const ravx::RGBImageData> imageData,
                                                            std::shared_ptr<const ravx::MaskImage> processMask);
    ~QXCloneAndStampProcessor() override;
    QXCloneAndStampProcessor(const QXCloneAndStampProcessor&) = delete;
    QXCloneAndStampProcessor& operator=(const QXCloneAndStampProcessor&) = delete;

    // QXCloneAndStampProcessorProtocol
    bool enoughChangesForApply() const override { return m_historyBrushStack.size() > 2; }
    QPointF clonePoint() const override { return m_clonePoint; }
    void setClonePoint(const QPointF& point) override;
    QPointF stampPoint() const override { return m_stampPoint; }
    void setStampPoint(const QPointF& point) override;
    QSizeF canvasSize() const override { return m_canvasSize; }
    bool isEraseMode() const override { return m_eraseMode; }
    // The flag only: the brush stack does not record it, so painting never depends on it.
    void setEraseMode(bool eraseMode) override { m_eraseMode = eraseMode; }
    std::shared_ptr<QXHistoryManagerProtocol> historyManager() const override { return m_historyManager; }
    void setHistoryManager(std::shared_ptr<QXHistoryManagerProtocol> historyManager) override;
    ResultCallback resultCallback() const override { return m_resultCallback; }
    void setResultCallback(ResultCallback callback) override { m_resultCallback = std::move(callback); }
    PreviewCallback previewCallback() const override { return m_previewCallback; }
    void setPreviewCallback(PreviewCallback callback) override { m_previewCallback = std::move(callback); }
    OriginalCallback originalCallback() const override { return m_originalCallback; }
    void setOriginalCallback(OriginalCallback callback) override { m_originalCallback = std::move(callback); }
    QRectF roi() const override { return m_roi; }
    void setRoi(const QRectF& roi) override { m_roi = roi; }
    QSizeF size() const override { return m_size; }
    void setSize(const QSizeF& size) override { m_size = size; }
    void beginStroke() override;
    void endStroke() override;
    void updateAtRelativePoint(const QPointF& relativePoint, double relativeBrushRadius, double opacity,
                               double softness) override;
    void previewAtRelativePoint(const QPointF& relativePoint, double relativeBrushRadius, double opacity,
                                double softness) override;
    void cancelPreview() override;
    void updateResult() override;
    void createResultingLayerWithCompletion(LayerCompletion completion) override;

    // A new controller over the unedited image, points at zero; waits for the queue.
    void configureCloneAndStamp();
    const QVariantList& historyBrushStack() const { return m_historyBrushStack; }
    // Replaces the painting by a replay of `stack` (nothing when it holds the same
    // actions); posts "QXCloneAndStampHistoryUpdated" once and waits for the queue.
    void setHistoryBrushStack(const QVariantList& stack);
    const QVariantList& strokeStack() const { return m_strokeStack; }
    QXOperationQueue& queue() const { return *m_queue; }

    // QXHistoryManagerDelegate
    void historyManagerSaveStateForHistoryWithUUID(QXHistoryManagerProtocol& manager, const QString& uuid,
                                                   const QXHistoryStateCompletion& completion) override;
    void historyManagerRestoreStateForUUID(QXHistoryManagerProtocol& manager, const std::optional<QString>& uuid,
                                           const QXHistoryStateCompletion& completion) override;
    void historyManagerRemoveStateForUUID(QXHistoryManagerProtocol& manager, const QString& uuid) override;
    std::optional<QStringList> historyManagerAllTexturesFromStateUUID(QXHistoryManagerProtocol& manager,
                                                                      const QString& uuid) override;

    // Conversions between the caller's coordinates (origin bottom left) and the engine's
    // (origin top left), for a canvas or output of height `height`.
    // The clone and the stamp point alike: the pixel the point lies in, kept inside the canvas.
    static ravx::_Point<int> enginePointForCanvasPoint(const QPointF& point, const QSizeF& canvasSize);
    static ravx::_Point<float> enginePointForRelativePoint(const QPointF& relativePoint);
    static ravx::_Rect<float> ravxRoiFromRoi(const QRectF& roi, double height);
    static QRectF roiFromRavxRoi(const ravx::_Rect<float>& roi, double height);
    // An engine update rectangle for the caller; one covering the whole output is the zero rect.
    static QRectF updateRectFromRavxRect(const ravx::_Rect<int>& rect, const QSizeF& outputSize);
    // The caller's update rectangle for the engine; the zero rect is RectZero (all of it).
    static ravx::_Rect<int> ravxRectFromUpdateRect(const QRectF& rect, const QSizeF& outputSize);

    // The entries a stroke-batch operation paints together, taken from the front of
    // `pending`: the first, and every following one received within 0.1 s of it.
    static QVariantList takeStrokeBatch(QVariantList& pending);

private:
    QXCloneAndStampProcessor();
    void initWithImageData(std::shared_ptr<const ravx::RGBImageData> imageData,
                           std::shared_ptr<const ravx::MaskImage> processMask);

    QVariantMap strokePointInfoForRelativePoint(const QPointF& relativePoint, double relativeBrushRadius,
                                                double opacity, double softness) const;
    void registerHistory(const QString& actionName);
    void post(const QString& name);
    void processStrokeStackIfNeeded();
    void processStrokeStack();
    void processStrokePoints(const QVariantList& points, bool updatePreview);
    std::shared_ptr<QXOperation> strokeOperationForProcessStrokePoints(const QVariantList& points, bool updatePreview,
                                                                       bool continueBatches);
    // Queue only.
    std::shared_ptr<QXIPImage> obtainUpdateForRoi(const QRectF& roi, const QSizeF& size, const QRectF& updateRect);
    std::shared_ptr<QXIPImage> obtainOriginalForRoi(const QRectF& roi, const QSizeF& size);
    std::shared_ptr<QXIPImage> previewResultAfterDab(const ResultCallback& resultCallback, const QRectF& roi,
                                                     const QSizeF& size);
    // Runs `work` on the queue while the processor exists; its own reference is dropped on
    // the main thread, so the processor is never destroyed on its queue.
    std::shared_ptr<QXOperation> makeOperation(std::function<void(QXCloneAndStampProcessor&)> work, int priority = 0);

    std::shared_ptr<ravx::CloneAndStampController> m_controller;
    std::shared_ptr<const ravx::RGBImageData> m_originalImageData;
    std::shared_ptr<const ravx::MaskImage> m_processMask;
    std::shared_ptr<ravx::ReadOnlyRGBImageDataComputeUnit> m_originalImageComputeUnit;
    bool m_eraseMode = false;
    bool m_replaying = false;
    std::shared_ptr<QXHistoryManagerProtocol> m_historyManager;
    QVariantList m_historyBrushStack;
    QVariantList m_strokeStack;
    ResultCallback m_resultCallback;
    PreviewCallback m_previewCallback;
    OriginalCallback m_originalCallback;
    std::unique_ptr<QXOperationQueue> m_queue;
    std::shared_ptr<QXOperation> m_previewOperation;
    std::shared_ptr<QXOperation> m_strokeOperation;
    std::shared_ptr<QXOperation> m_getFullLowResOperation;
    std::shared_ptr<QXOperation> m_resultOperation;
    QPointF m_clonePoint;
    QPointF m_stampPoint;
    QSizeF m_canvasSize;
    QRectF m_roi;
    QSizeF m_size;
};
