#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>

class QXLayerProtocol;

// The change-info dictionary (a QVariantMap) that every change of the image model carries
// up the tree, parameter → effect → layer → parent layer → processor. The change type is
// under kQXChangeTypeStateInfoKey; the other keys add detail.

// Layers travel as std::shared_ptr<QXLayerProtocol> (kQXModifyedLayer) or a QList of them
// (kQXModifyedLayers); index sets as a QVariantList of ascending qint64.
//
// Keys.
inline const QString kQXChangeTypeStateInfoKey = QStringLiteral("kQXChangeTypeStateInfoKey");
inline const QString kQXParameterIDKey = QStringLiteral("kQXParameterIDKey");
// From a parameter to its effect only: the parameter's engine index (qint64).
inline const QString kQXParameterEngineIndexKey = QStringLiteral("QXParameterEngineIndexKey");
inline const QString kQXParameterSkipUpdateLowResKey = QStringLiteral("QXParameterSkipUpdateLowResKey");
inline const QString kQXParameterDoNotResetKey = QStringLiteral("kQXParameterDoNotResetKey");
inline const QString kQXParameterOptionalDataTypeKey = QStringLiteral("QXParameterOptionalDataTypeKey");
inline const QString kQXEffectIDUserInfoKey = QStringLiteral("kQXEffectIDUserInfoKey");
// YES: post the processor's state notification at once, on the changing thread (a drag).
inline const QString kQXProcessingSyncNotifyKey = QStringLiteral("kQXProcessingSyncNotifyKey");
inline const QString kQXRemoveLayerKey = QStringLiteral("kQXRemoveLayerKey");
inline const QString kQXModifyedLayer = QStringLiteral("kQXModifyedLayer");
inline const QString kQXModifyedLayers = QStringLiteral("kQXModifyedLayers");
inline const QString kQXSublayersIndexes = QStringLiteral("QXSublayersIndexes");
inline const QString kQXAddedSublayersIndexes = QStringLiteral("QXAddedSublayersIndexes");
inline const QString kQXLayerMaskDidChangeNotification = QStringLiteral("kQXLayerMaskDidChangeNotification");
inline const QString kQXLayerMaskSettingsDidChange = QStringLiteral("kQXLayerMaskSettingsDidChange");
inline const QString kQXLayerMaskDeleted = QStringLiteral("kQXLayerMaskDeleted");
// In will-change infos: the coming change is lengthy (a progress is worth showing).
inline const QString kQXLayerDidChangeStateNeedProgress = QStringLiteral("QXLayerDidChangeStateNeedProgress");
// Added by the coalescing queue to infos that later equal infos must not replace.
inline const QString kQXNonReplaceableNotificationKey = QStringLiteral("kQXNonReplaceableNotificationKey");

// Change types (values under kQXChangeTypeStateInfoKey).
inline const QString kQXLayerDidChangeSublayersNotification = QStringLiteral("QXLayerDidChangeSublayersNotification");
inline const QString kQXLayerDidChangeStateNotification = QStringLiteral("QXLayerDidChangeStateNotification");
inline const QString kQXParameterStateInfoType = QStringLiteral("kQXParameterStateInfoType");
inline const QString kQXImageLayerEnableStateDidChange = QStringLiteral("kQXImageLayerEnableStateDidChange");
inline const QString kQXImageLayerAmountDidChange = QStringLiteral("kQXImageLayerAmountDidChange");
inline const QString kQXImageLayerEffectsAmountDidChange = QStringLiteral("kQXImageLayerEffectsAmountDidChange");
inline const QString kQXImageLayerBlendModeDidChange = QStringLiteral("kQXImageLayerBlendModeDidChange");
inline const QString kQXImageLayerPositionDidChange = QStringLiteral("kQXImageLayerPositionDidChange");
inline const QString kQXLayerDidChangeTransformNotification = QStringLiteral("kQXLayerDidChangeTransformNotification");
inline const QString kQXImageProcessorLayersListDidChange = QStringLiteral("kQXImageProcessorLayersListDidChange");
inline const QString kQXImageProcessorActiveLayerDidChange = QStringLiteral("kQXImageProcessorActiveLayerDidChange");
inline const QString kQXImageProcessorSelectPreset = QStringLiteral("kQXImageProcessorSelectPreset");
inline const QString kQXImageProcessorLoadStateDidChangeNotification
    = QStringLiteral("kQXImageProcessorLoadStateDidChangeNotification");
// kQXImageProcessorImageOrientationDidChange is both a change type and a notification:
// QXRavxProcessor::kQXImageProcessorImageOrientationDidChange.

Q_DECLARE_METATYPE(std::shared_ptr<QXLayerProtocol>)
