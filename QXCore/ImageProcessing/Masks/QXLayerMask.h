#pragma once

#include "QXCore/ImageProcessing/Masks/QXLayerMaskProtocol.h"

#include "Platform/QXError.h"
#include "QXCore/ImageProcessing/Masks/QXIPMask.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMaskParent.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "ravx/processor/BrushController.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QXOperation;

// The mask of one layer. The pixels live in the engine layer; this is the model around
// them: it drives the engine brush controller on the layer's processing queue (strokes,
// gradients, clear, fill, invert, density and feather), keeps a replayable stroke log of
// what was painted since the last saved raster, saves and loads that raster in the history's
// resources folder, reports every change to its layer and posts notifications for the
// interface. A mask state is the raster named by historyMaskName() followed by the log.
// Called on the main thread; made shared (queued work holds it weakly).
class QXLayerMask : public QXLayerMaskProtocol, public std::enable_shared_from_this<QXLayerMask> {
public:
    // Notifications (sender: the mask). "kQXLayerMaskDidChangeNotification" (QXIPChangeInfo.h)
    // is posted with the mask, and with the layer as sender, and is also the change-info key.
    static inline const QString kQXLayerMaskDidCreateBrushController
        = QStringLiteral("kQXLayerMaskDidCreateBrushController");
    static inline const QString kQXLayerMaskDidInvert = QStringLiteral("kQXLayerMaskDidInvert");
    static inline const QString kQXLayerMaskPaintingStarted = QStringLiteral("kQXLayerMaskPaintingStarted");

    // Change-info keys and values of the mask's own reports (the shared ones: QXIPChangeInfo.h).
    static inline const QString kQXLayerMaskChangeType = QStringLiteral("kQXLayerMaskChangeType");
    static inline const QString kQXLayerMaskStroke = QStringLiteral("kQXLayerMaskStroke");
    static inline const QString kQXLayerMaskEndStroke = QStringLiteral("kQXLayerMaskEndStroke");
    static inline const QString kQXLayerMaskApplyFeatherAndDensity
        = QStringLiteral("kQXLayerMaskApplyFeatherAndDensity");

    // Stroke log ("HistoryBrushStack") entries.
    static inline const QString kIDKey = QStringLiteral("ID");
    static inline const QString kBeginStrokeID = QStringLiteral("BeginStroke");
    static inline const QString kBrushAtPointID = QStringLiteral("BrushAtPoint");
    static inline const QString kEndStrokeID = QStringLiteral("EndStroke");
    static inline const QString kClearMaskID = QStringLiteral("ClearMask");
    static inline const QString kFillMaskID = QStringLiteral("FillMask");
    static inline const QString kInvertMaskID = QStringLiteral("InvertMask");
    static inline const QString kDrawGradientID = QStringLiteral("DrawGradientID");
    static inline const QString kDrawRadialGradientID = QStringLiteral("DrawRadialGradientID");
    static inline const QString kEraseModeID = QStringLiteral("EraseMode");
    static inline const QString kBrushModeID = QStringLiteral("BrushMode");
    static inline const QString kBrushModeKey = QStringLiteral("brushMode");
    static inline const QString kEraseModeKey = QStringLiteral("eraseMode");
    static inline const QString kRelativePointXKey = QStringLiteral("relativePointX");
    static inline const QString kRelativePointYKey = QStringLiteral("relativePointY");
    static inline const QString kRelativeBrushRadiusKey = QStringLiteral("relativeBrushRadius");
    static inline const QString kOpacityKey = QStringLiteral("opacity");
    static inline const QString kSoftnessKey = QStringLiteral("softness");
    static inline const QString kGradientRotationKey = QStringLiteral("gradientRotation");
    static inline const QString kGradientBlendKey = QStringLiteral("gradientBlend");
    static inline const QString kGradientSubtractKey = QStringLiteral("gradientSubtract");
    static inline const QString kGradientInnerRadiusKey = QStringLiteral("gradientInnerRadius");
    static inline const QString kGradientOuterRadiusKey = QStringLiteral("gradientOuterRadius");
    static inline const QString kGradientAspectRatioKey = QStringLiteral("gradientAspectRatio");
    static inline const QString kGradientIsInvertKey = QStringLiteral("gradientIsInvert");
    // Stroke-queue entries only: when the point arrived (seconds on a steady clock).
    static inline const QString kDateKey = QStringLiteral("date");

    // History step names ("%1" is the layer's name).
    static inline const QString kBrushStrokeActionFormat = QStringLiteral("%1: Brush Stroke");
    static inline const QString kMaskDeletedActionFormat = QStringLiteral("%1: Mask Deleted");
    static inline const QString kMaskClearedActionFormat = QStringLiteral("%1: Mask Cleared");
    static inline const QString kMaskFilledActionFormat = QStringLiteral("%1: Mask Filled");
    static inline const QString kMaskInvertedActionFormat = QStringLiteral("%1: Mask Inverted");

    // Raster files in the history's resources folder: "<UUID>.ravxcompressedmaskdata".
    static inline const QString kRasterExtension = QStringLiteral("ravxcompressedmaskdata");
    static inline const QString kErrorDomain = QStringLiteral("QXLayerMask");
    enum ErrorCode { ErrorInvalidRasterName = 1, ErrorUnreadableRaster = 2, ErrorNoHistory = 3 };

    // A batch covers the points of at most this long; replays above this many entries ask for progress.
    static constexpr double kStrokeBatchInterval = 0.1;
    static constexpr qsizetype kReplayProgressThreshold = 250;
    // Mask previews of the low-resolution road without data have this size.
    static constexpr double kLowResPreviewSide = 500.0;

    // (image or null, roi, size, update rectangle: empty for all, else preview pixels with the origin at the
    // bottom left)
    using PreviewCallback = std::function<void(std::shared_ptr<QXIPImage>, QRectF, QSizeF, QRectF)>;
    using PolygonCallback = std::function<bool(std::shared_ptr<QXIPMask>)>;

    static std::shared_ptr<QXLayerMask> create(std::weak_ptr<QXLayerMaskParent> parent);
    ~QXLayerMask();
    QXLayerMask(const QXLayerMask&) = delete;
    QXLayerMask& operator=(const QXLayerMask&) = delete;

    std::shared_ptr<QXLayerMaskParent> parent() const { return m_parent.lock(); }

    // Flags.
    bool strokeInProgress() const { return m_strokeInProgress; }
    bool needUpdateEraseMode() const { return m_needUpdateEraseMode; }
    bool isGradientStroke() const { return m_gradientStroke; }
    bool paintingStarted() const override { return m_paintingStarted; }
    void setPaintingStarted(bool started) { m_paintingStarted = started; }

    // Settings; each setter ends a running stroke first.
    quint64 brushMode() const override { return m_brushMode; }
    void setBrushMode(quint64 mode) override;
    bool eraseMode() const override { return m_brushMode == 1; }
    void setEraseMode(bool erase) override;
    double density() const override { return m_density; }
    void setDensity(double density) override;
    double feather() const override { return m_feather; }
    void setFeather(double feather) override;
    void applyFeatherAndDensity();

    // Brush controller: present while the mask is being edited.
    void createBrushController();
    std::shared_ptr<ravx::BrushController> brushController() const;
    void setBrushController(std::shared_ptr<ravx::BrushController> controller);
    void finishDrawing() override;

    // Strokes. Points are fractions of the canvas (origin at the bottom left), the radius a
    // fraction of the shorter side, opacity and softness percentages.
    void beginStroke() override { beginStrokeUpdatePreview(false); }
    void beginStrokeUpdatePreview(bool update) override;
    void updateAtRelativePoint(
        const QPointF& point, double relativeBrushRadius, double opacity, double softness) override;
    void saveBrushAtRelativePoint(
        const QPointF& point, double relativeBrushRadius, double opacity, double softness);
    void endStroke() override;
    void endStrokeIfNeeded();
    // Undoes the stroke in the engine and takes it out of the log and the stroke queue.
    void cancelStroke() override;

    // Gradients: repeated calls while dragging supersede each other; applyGradient commits.
    void generateGradientWithBlend(
        double blend, const QPointF& point, double rotation, bool applyToPreview, bool subtract) override;
    void generateRadialGradientWithPoint(const QPointF& point, double rotation, double innerRadius,
        double outerRadius, double aspectRatio, bool invert, bool applyToPreview) override;
    void applyGradient() override;
    void applyGradienFromDict(const QVariantMap& entry);

    // Whole mask.
    void clearMaskWithNextDelete(bool nextDelete) override;
    void fillMask() override;
    void invertMask() override;
    // Rasterises a closed path (pixel positions of an image of `imageSize`) into a new plain
    // mask and hands it to `callback`; a YES answer reports a change.
    void generatePolygon(const QPainterPath& path, const QSizeF& imageSize, const QRectF& polygonRect,
        const PolygonCallback& callback);

    // Change reports.
    void updateMask() { updateMaskDeleted(false); }
    void updateMaskDeleted(bool deleted);
    void updateMaskWithInfo(const QVariantMap& info);
    // A gradient's change; a drag step's is posted by the processor without delay.
    void updateMaskForGradient(bool dragStep);

    // Stroke log and saved raster.
    const QVariantList& historyBrushStack() const { return m_historyBrushStack; }
    QVariantList brushStack() const override { return m_historyBrushStack; }
    // Replays `stack` over the saved raster and keeps it as the log (none: an empty log).
    void setHistoryBrushStack(const std::optional<QVariantList>& stack);
    void setBrushStack(const std::optional<QVariantList>& stack) { setHistoryBrushStack(stack); }
    // Empty when there is no saved raster.
    QString historyMaskName() const { return m_historyMaskName; }
    // Loads the named raster into the engine (an empty name removes the engine mask). A name
    // that is not a raster name of this history, or a file that does not hold a raster, is
    // refused and changes nothing.
    bool setHistoryMaskName(const QString& name, QXError* error = nullptr);
    std::shared_ptr<const ravx::MaskImage> historyMaskPtr() const { return m_historyMaskPtr; }
    void setHistoryMaskPtr(std::shared_ptr<const ravx::MaskImage> raster)
    {
        m_historyMaskPtr = std::move(raster);
    }
    // Each answers whether it wrote a raster.
    bool saveMask() { return saveMaskForce(false, std::nullopt, false); }
    bool saveMaskForce(bool force) { return saveMaskForce(force, std::nullopt, false); }
    bool saveMaskForce(bool force, const std::optional<QString>& uuid)
    {
        return saveMaskForce(force, uuid, false);
    }
    bool saveMaskForceWithIgnoreHistoryMaskName() { return saveMaskForce(true, std::nullopt, true); }
    // Writes the engine mask as a new raster and only then names it and drops the log; a
    // failed write keeps the previous name and log. The write is done before the call returns.
    bool saveMaskForce(bool force, const std::optional<QString>& uuid, bool ignoreHistoryMaskName);
    void resetState();
    // Whether `name` is a raster name this mask reads: a bare "<UUID>.<extension>".
    static bool isValidRasterName(const QString& name);

    // Stroke processing and previews.
    QRectF roi() const { return m_roi; }
    void setRoi(const QRectF& roi) { m_roi = roi; }
    QSizeF size() const { return m_size; }
    void setSize(const QSizeF& size) { m_size = size; }
    void setUpdatePreviewCallback(PreviewCallback callback) { m_updatePreviewCallback = std::move(callback); }
    const PreviewCallback& updateMaskPreviewCallback() const { return m_updateMaskPreviewCallback; }
    void setUpdateMaskPreviewCallback(PreviewCallback callback)
    {
        m_updateMaskPreviewCallback = std::move(callback);
    }
    void setUpdateLowResMaskPreviewCallback(PreviewCallback callback)
    {
        m_updateLowResMaskPreviewCallback = std::move(callback);
    }
    const QVariantList& strokeStack() const { return m_strokeStack; }

    void processStrokeStackIfNeeded();
    void processStrokeStack();
    void processStrokePoints(const QVariantList& points, bool updatePreview);
    std::shared_ptr<QXOperation> strokeOperationForProcessingStrokePoints(
        const QVariantList& points, bool updatePreview);
    // Takes the next batch off the front of a stroke queue: the first point and every later
    // one that arrived at most 0.1 s after it.
    static QVariantList takeStrokeBatch(QVariantList& queue);

    ravx::_Rect<float> ravxRoiFromRoi(const QRectF& roi) const;
    static ravx::_Size<int> ravxSizeFromSize(const QSizeF& size);
    // Renders on the calling thread: call them on the processing queue.
    std::shared_ptr<QXIPImage> processImageForRoi(
        const QRectF& roi, const QSizeF& size, const QRectF& updateRect);
    std::shared_ptr<QXIPImage> obtainMaskPreviewForRoi(
        const QRectF& roi, const QSizeF& size, const QRectF& updateRect);
    std::shared_ptr<QXIPImage> obtainLowResMaskPreviewUpdate(QRectF* updateRect);
    // Moves the engine layer's working mask to `roi` (canvas pixels, clipped to the canvas) at
    // `size`: the region a preview of that size shows. Call on the processing queue.
    void moveWorkingMaskToRoi(const QRectF& roi, const QSizeF& size);
    void processPreviewIfNeeded();

    // The stroke queue's clock (seconds); tests date points themselves.
    static double now();
    void updateAtRelativePoint(
        const QPointF& point, double relativeBrushRadius, double opacity, double softness, double date);

private:
    explicit QXLayerMask(std::weak_ptr<QXLayerMaskParent> parent);

    QXOperationQueue* queue() const;
    // Queued on the processing queue (inline without one); the work gets the mask, alive.
    std::shared_ptr<QXOperation> enqueue(std::function<void(QXLayerMask&)> work);
    void enqueueAndWait(std::function<void(QXLayerMask&)> work);
    // Back on the main thread, holding the mask weakly.
    void onMain(std::function<void(QXLayerMask&)> work);
    void registerHistory(const QString& format);
    void appendToLog(const QVariantMap& entry) { m_historyBrushStack.append(entry); }
    QVariantMap brushPointEntry(const QPointF& point, double radius, double opacity, double softness) const;
    void updateMaskSetting();
    void reportChanged(const QVariantMap& info, bool postNotification);
    void paintBatch(const QVariantList& points, bool updatePreview, const QRectF& roi, const QSizeF& size,
        const PreviewCallback& imageCallback, const PreviewCallback& maskCallback,
        const PreviewCallback& lowResCallback);
    std::function<void()> strokeWorkFor(const QVariantList& points, bool updatePreview);
    // The working mask made for the stroke's preview region with nothing pending, so the
    // stroke's update rectangles are the preview's pixels it changes (on the processing queue).
    void prepareWorkingMaskForStroke(const QRectF& roi, const QSizeF& size);
    QString resourcesPath() const;
    // The decoded raster of `name`: null when the file is missing, an error when it is there but unreadable.
    std::shared_ptr<ravx::MaskImage> readRaster(
        const QString& path, const QString& name, QXError* error) const;
    static bool writeRaster(const ravx::MaskImage& raster, const QString& path);
    void announceLengthyChange();

    std::weak_ptr<QXLayerMaskParent> m_parent;
    bool m_strokeInProgress = false;
    bool m_needUpdateEraseMode = false;
    bool m_gradientStroke = false;
    bool m_paintingStarted = false;
    bool m_replaying = false;
    quint64 m_brushMode = 0;
    double m_density = 100.0;
    double m_feather = 0.0;
    QString m_historyMaskName;
    QVariantList m_historyBrushStack;
    PreviewCallback m_updatePreviewCallback, m_updateMaskPreviewCallback, m_updateLowResMaskPreviewCallback;
    QVariantList m_strokeStack;
    // Where the running stroke's "BeginStroke" sits in the log, so a cancel can take it out.
    qsizetype m_strokeLogStart = -1;
    // The batch of the live stroke that is queued or running.
    std::shared_ptr<QXOperation> m_strokeOperation;
    std::shared_ptr<QXOperation> m_updateMaskSettingsOperation, m_obtainPreviewOperation,
        m_radialGradientOperation, m_gradientOperation;
    std::optional<QVariantMap> m_gradientDict;
    mutable std::mutex m_controllerMutex; // the controller is written on the queue, read anywhere
    std::shared_ptr<ravx::BrushController> m_brushController;
    QSizeF m_size;
    std::shared_ptr<const ravx::MaskImage> m_historyMaskPtr;
    QRectF m_roi;
};
