#pragma once

#include "Classes/Commands/QXMainModelContent.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

class QXUIValidatorProtocol;

// Runs the commands of one document: the change-mode rule first, then the enabled
// test (skipped with force), then the mark's handler against the document, its
// processor, history and app state. Main thread only.
class QXUIReaction : public QXUIReactionProtocol, public QXMainModelContent {
public:
    // Notifications the handlers post. The gradient, radial and preset commands go out
    // with the document's app state as sender, so only that document's controls move.
    static inline const QString kQXChangeRadialGradientSize = QStringLiteral("kQXChangeRadialGradientSize");
    static inline const QString kQXChangeRadialGradientFeather = QStringLiteral("kQXChangeRadialGradientFeather");
    static inline const QString kQXChangeRadialGradientRotate = QStringLiteral("kQXChangeRadialGradientRotate");
    static inline const QString kQXChangeRadialGradientHeight = QStringLiteral("kQXChangeRadialGradientHeight");
    static inline const QString kQXChangeRadialGradientWidth = QStringLiteral("kQXChangeRadialGradientWidth");
    static inline const QString kQXRadialGradientMoveMask = QStringLiteral("kQXRadialGradientMoveMask");
    static inline const QString kQXChangeGradientSize = QStringLiteral("kQXChangeGradientSize");
    static inline const QString kQXChangeGradientRotate = QStringLiteral("kQXChangeGradientRotate");
    static inline const QString kQXGradientMoveMask = QStringLiteral("kQXGradientMoveMask");
    static inline const QString kStepKey = QStringLiteral("step");
    static inline const QString kMoveMaskKey = QStringLiteral("moveMask");
    static inline const QString QXKeySelectPresetByIndexNotification = QStringLiteral("QXKeySelectPresetByIndexNotification");
    static inline const QString kQXNotificationPresetIndex = QStringLiteral("kQXNotificationPresetIndex");
    static inline const QString QXKeySelectPresetGroupByIDNotification = QStringLiteral("QXKeySelectPresetGroupByIDNotification");
    static inline const QString kQXNotificationPresetGroupID = QStringLiteral("kQXNotificationPresetGroupID");
    static inline const QString kQXPresetAmountDidChangeNotification = QStringLiteral("kQXPresetAmountDidChangeNotification");
    static inline const QString kQXPresetAmountDidResetNotification = QStringLiteral("kQXPresetAmountDidResetNotification");
    static inline const QString kQXChangeEffectTabGroup = QStringLiteral("kQXChangeEffectTabGroup");
    static inline const QString kTabNameKey = QStringLiteral("tabName");
    static inline const QString kQXScrollToEffectNotification = QStringLiteral("kQXScrollToEffectNotification");
    static inline const QString kEffectIDKey = QStringLiteral("effectID");
    static inline const QString kParameterIDKey = QStringLiteral("parameterID");
    static inline const QString kBracketNameKey = QStringLiteral("name");
    static inline const QString kBracketURLKey = QStringLiteral("url");
    static inline const QString kLoadingTitle = QStringLiteral("Loading...");
    // Crop rectangles the commands leave are at least this large (and inside the canvas).
    static constexpr double kMinimumCropSide = 50;
    // Keyboard rotation of the crop stays within a quarter turn either way.
    static constexpr double kMaximumCropRotation = 0.7853981633974483;

    // QXUIReactionProtocol
    bool reactionMark(qint64 mark) override;
    bool forceReactionMark(qint64 mark) override;
    bool reactionMarkWithObject(qint64 mark, const QVariant& object) override;
    bool reactionMarkForMode(qint64 mark, quint64 mode, bool force, const QVariant& object) override;
    bool forceReactionIdentifier(const QString& identifier) override;
    bool reactionIdentifier(const QString& identifier) override;
    bool reactionIdentifierWithObject(const QString& identifier, const QVariant& object) override;
    bool reactionIdentifierForMode(const QString& identifier, quint64 mode, bool force, const QVariant& object) override;
    bool reactionEffectIdentifier(const QString& effectIdentifier, const QString& parameterIdentifier,
                                  double deltaValue) override;
    bool reactionResetParameter(const QString& parameterIdentifier, const QString& effectIdentifier) override;

    // Handlers.
    void reactionChangeModeForMode(quint64 mode);
    void reactionQXUIIdChangeFilterCatalogVisibility(const QVariant& object);
    void reactionChangeBrushSize(quint64 mode, double step);
    void reactionChangeBrushSoftnes(quint64 mode, double step);
    void reactionQXUIIdChangeBrushOpacityWithStep(double step);
    void reactionQXUIIdBrushReset(quint64 mode);
    void reactionQXUIIdDodgeBurnLightenDarken(quint64 mode);
    void reactionQXUIIdAddBracketItemImageLayer(const QVariant& object);
    void reactionQXUIIdAddOriginalImageLayer();
    // The full-screen preview in hand or brush mode (QXKeyEventService::toggleFullScreenPreview).
    virtual void reactionQXUIIdToggleFullScreenPreview();
    void reactionCropRectChange(const QRectF& deltas);
    void reactionCropRotateChange(double step);
    void reactionCropAspectRatio(const QSizeF& ratio);
    void reactionSetCropRotationAngle(double radians);
    void reactionResetCropSize();
    void reactionChangeTabParameter(const QString& tabName, const QString& effectIdentifier);

    // The crop rectangle kept inside the canvas and at least kMinimumCropSide a side
    // (or the whole canvas when that is smaller).
    static QRectF constrainedCropRect(const QRectF& rect, const QSizeF& canvasSize);
    // The angle turned into (−π, π] and kept within ±kMaximumCropRotation.
    static double constrainedCropRotation(double radians);

private:
    std::shared_ptr<QXUIValidatorProtocol> validator() const;
    // The handler of `mark`; false when the mark has none.
    bool runHandler(qint64 mark, quint64 mode, bool force, const QVariant& object);
    bool runModeAndViewHandler(qint64 mark, const QVariant& object);
    bool runDocumentHandler(qint64 mark, const QVariant& object);
    bool runToolHandler(qint64 mark, quint64 mode, bool force, const QVariant& object);
    bool runPostingHandler(qint64 mark, const QVariant& object);
    void transitTo(quint64 mode);
    void postFromAppState(const QString& name, const QVariantMap& info);
    // Edits the crop session's description; nothing without one.
    template <class Edit> void editCropDescription(Edit edit);
};
