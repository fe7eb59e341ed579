#pragma once

#include "Frameworks/QXServices/UI/Keys/QXUnicodeValues.h"

#include <QList>
#include <QString>

#include <memory>

class QKeyEvent;
class QXMainModelProtocol;
class QXSPluginModeManager;

// Keys no menu item claimed: first the hot-key table through the document's
// reaction, then the service's own per-character actions (mode switches,
// arrows, brush steps, rotation, panels, undo). One object per key press.
class QXKeyEventService {
public:
    static inline const QString QXKeyUpOrDownArrowDidPressNotification = QStringLiteral("QXKeyUpOrDownArrowDidPressNotification");
    static inline const QString QXNotificationUserInfoNSEventKeyCode = QStringLiteral("QXNotificationUserInfoNSEventKeyCode");
    static inline const QString QXKeyLeftOrRightArrowDidPressNotification
        = QStringLiteral("QXKeyLeftOrRightArrowDidPressNotification");
    static inline const QString kQXNotificationUserInfo = QStringLiteral("kQXNotificationUserInfo");
    static inline const QString kQXKeyTABDidClickNotification = QStringLiteral("kQXKeyTABDidClickNotification");
    static inline const QString QXKeySemicolonDidPressNotification = QStringLiteral("QXKeySemicolonDidPressNotification");
    static inline const QString kQXPipetSwitchNotification = QStringLiteral("kQXPipetSwitchNotification");

    // True when the key was consumed. Keys are refused while a text field or text view of the
    // document's key window has the focus, and for a window that is not the key window.
    static bool executeWithMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel, const QXUnicodeValues& values);
    // The key press reduced by QXUnicodeService first.
    static bool executeWithMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel, const QKeyEvent* event);
    // While the image is shown full screen only these keys get through.
    static bool imageFullScreenAllowedUnicodeValues(const QXUnicodeValues& values);
    static const QList<QXUnicodeValues>& allowedUnicodeValues();
    // "c" selects crop except when the host of a plug-in run is Photoshop or Photoshop Elements.
    static bool cropModeAllowedForHost(const QXSPluginModeManager& pluginMode);

    explicit QXKeyEventService(const std::shared_ptr<QXMainModelProtocol>& mainModel);
    virtual ~QXKeyEventService() = default;

    bool handlingUnicodeValues(const QXUnicodeValues& values);
    // Starts a transit to `mode` and gives back the starter's hold; NO while in transit,
    // loading, onboarding or the HDR merge.
    bool switchToMode(quint64 mode);

    // The per-character actions; each answers whether it acted.
    bool undoRedoActionForUnicodeValues(const QXUnicodeValues& values);
    bool infoActionForUnicodeValues(const QXUnicodeValues& values);
    bool showHideClippingActionForUnicodeValues(const QXUnicodeValues& values);
    bool brushActionForUnicodeValues(const QXUnicodeValues& values);
    virtual bool rotateActionForUnicodeValues(const QXUnicodeValues& values);
    bool showMaskActionForUnicodeValues(const QXUnicodeValues& values);
    bool selectLayersActionForUnicodeValues(const QXUnicodeValues& values);
    bool selectPresetActionForUnicodeValues(const QXUnicodeValues& values);
    bool showHidePanelsActionForUnicodeValues(const QXUnicodeValues& values);
    bool compareActionForUnicodeValues(const QXUnicodeValues& values);
    bool drawingModeActionForUnicodeValues(const QXUnicodeValues& values);
    bool gradientModeActionForUnicodeValues(const QXUnicodeValues& values);
    bool radialGradientModeActionForUnicodeValues(const QXUnicodeValues& values);
    bool transformModeActionForUnicodeValues(const QXUnicodeValues& values);
    bool cloneModeActionForUnicodeValues(const QXUnicodeValues& values);
    bool eraseModeActionForUnicodeValues(const QXUnicodeValues& values);
    bool denoiseModeActionForUnicodeValues(const QXUnicodeValues& values);
    bool cropModeActionForUnicodeValues(const QXUnicodeValues& values);
    bool pipetteActionForUnicodeValues(const QXUnicodeValues& values);
    // Nothing in the shared code; the standalone application fills the last three.
    bool quickPreviewActionForUnicodeValues(const QXUnicodeValues&) { return false; }
    bool toggleCompareActionForUnicodeValues(const QXUnicodeValues&) { return false; }
    bool exportToImageActionForUnicodeValues(const QXUnicodeValues&) { return false; }
    bool uiConfiguratorActionForUnicodeValues(const QXUnicodeValues&) { return false; }
    // Command-I in brush mode inverts the mask of the processor's edited layer.
    virtual bool invertMaskActionForUnicodeValues(const QXUnicodeValues& values);
    // "f" alone: the full-screen preview, as toggleFullScreenPreview.
    virtual bool imageFullScreenActionForUnicodeValues(const QXUnicodeValues& values);
    // In hand or brush mode with no sheet on the document's window: a transit to hand mode
    // (its hold given back at once, as `tag`) and the full-screen preview toggled. False
    // when it did nothing.
    static bool toggleFullScreenPreview(QXMainModelProtocol& model, const QString& tag);
    virtual bool batchProcessingActionForUnicodeValues(const QXUnicodeValues&) { return false; }

private:
    bool modeSwitchWhenEditable(const QXUnicodeValues& values, quint64 mode);

    std::weak_ptr<QXMainModelProtocol> m_mainModel;
};
