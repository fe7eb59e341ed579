// The grid over the image, and the doors of the modes with a control dragged over it: the
// toning control (1002, 1005), the sun-rays origin (1009), the gradient (9) and radial (10)
// masks (Classes/Canvas/Modes), which lay them over the visible image.
#include "Classes/Canvas/Preview/QXPreviewViewController.h"

#include "Classes/Canvas/Modes/Masks/QXMaskControlCanvasMode.h"
#include "Classes/Canvas/Modes/Tools/QXSunRaysCanvasMode.h"
#include "Classes/Canvas/Modes/Tools/QXToningCanvasMode.h"
#include "Classes/Canvas/Preview/Accessories/QXBeginDrawViewController.h"
#include "Classes/Canvas/Preview/Accessories/QXGridView.h"
#include "Classes/Canvas/Tools/QXGradientControlProtocol.h"
#include "Classes/Canvas/Tools/QXOverlayGeometry.h"
#include "Classes/Canvas/Tools/QXRadialGradientControlProtocol.h"
#include "Classes/Canvas/Tools/QXSunLightRaysControlProtocol.h"
#include "Classes/Canvas/Tools/QXTopBottomControlProtocol.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXSunLightRaysSettings.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QWidget>

#include <cmath>

// ---- geometry

QRect QXPreviewViewController::widgetFrameForImageViewRect(const QRectF& rect)
{
    // The rectangle goes from the image view's coordinates to this widget's, still with y counted
    // from the bottom edge.
    const QRectF here = qxoverlay::convertRect(rect, imageView(), this);
    // Qt places child widgets by their top edge, so y is flipped. In a widget 600 high, a
    // rectangle at y 100 with height 200 gets its top at 600 - 100 - 200 = 300. Rounding to whole
    // pixels comes last, after the flip.
    return QRectF(here.x(), height() - here.y() - here.height(), here.width(), here.height()).toRect();
}

QRect QXPreviewViewController::centredControlFrame()
{
    // Only the size of the visible part is used, not its origin: the frame is always centred in
    // this widget. A width of 801 with 500 visible gives (801 - 500) / 2 = 150.5, so x is 151. If
    // the visible part is larger than the widget, the origin turns negative.
    const QSizeF visible = imageView()->frameForImageVisiblePart().size();
    // Halves away from zero, as the frame's origin is rounded.
    return QRect(int(std::round((width() - visible.width()) / 2)), int(std::round((height() - visible.height()) / 2)),
                 int(std::round(visible.width())), int(std::round(visible.height())));
}

void QXPreviewViewController::showBeginDrawHint(const QString& messageKey)
{
    // The text is set before the hint is shown, so a message left from an earlier call never
    // appears first; raising comes last to bring it to the front.
    beginDrawController()->setMessage(QXSLocalization::localizedStringForKey(messageKey));
    beginDrawController()->show();
    beginDrawController()->raise();
}

// ---- toning and sun rays: the doors of their canvas modes

QXToningCanvasMode* QXPreviewViewController::toningMode() const
{
    // Only the QXModeBiColor entry is consulted for the toning control. An empty entry or another
    // type of object gives null, which each toning door below checks.
    return dynamic_cast<QXToningCanvasMode*>(m_modes[QXModeBiColor]);
}

QXSunRaysCanvasMode* QXPreviewViewController::sunRaysMode() const
{
    return dynamic_cast<QXSunRaysCanvasMode*>(m_modes[QXModeSunLightRays]);
}

QXTopBottomControlProtocol* QXPreviewViewController::topBottomControlViewController() const
{
    const auto* mode = toningMode();
    // Null means there is no toning mode, or that the mode itself has no control to give.
    return mode ? mode->control() : nullptr;
}

QXSunLightRaysControlProtocol* QXPreviewViewController::sunLightRaysControlView() const
{
    const auto* mode = sunRaysMode();
    return mode ? mode->control() : nullptr;
}

void QXPreviewViewController::showTopBottomToningControlView()
{
    if (auto* mode = toningMode())
        mode->showControl();
}

void QXPreviewViewController::updateTopBottomController()
{
    if (auto* mode = toningMode())
        mode->updateControl();
}

void QXPreviewViewController::hideTopBottomToningControlView()
{
    if (auto* mode = toningMode())
        mode->hideControl();
}

void QXPreviewViewController::layoutTopBottomToningControlView()
{
    if (auto* mode = toningMode())
        mode->layoutControl();
}

void QXPreviewViewController::showSunLightRaysControlView()
{
    if (auto* mode = sunRaysMode())
        mode->showControl();
}

void QXPreviewViewController::hideSunLightRaysControlView()
{
    if (auto* mode = sunRaysMode())
        mode->hideControl();
}

void QXPreviewViewController::layoutSunLightRaysControlView()
{
    if (auto* mode = sunRaysMode())
        mode->layoutControl();
}

void QXPreviewViewController::configureSunLightRaysControlView()
{
    if (auto* mode = sunRaysMode())
        mode->configureControl();
}

void QXPreviewViewController::sunLightRaysParameterDidChange(const QXNotification&)
{
    // Without an app state or sun-rays settings there is nothing to configure the control from, so
    // the change is ignored and the control is left as it was.
    if (const auto state = appState(); state && state->sunLightRaysSettings())
        configureSunLightRaysControlView();
}

void QXPreviewViewController::configureSunLightRaysViewOnHistoryLevelChange(const QXNotification&)
{
    // A change of history level asks only for a new layout; configureControl is not called from
    // here.
    layoutSunLightRaysControlView();
}

void QXPreviewViewController::layerDidChangeSublayers(const QXNotification& notification)
{
    if (auto* mode = sunRaysMode())
        mode->layerDidChangeSublayers(notification);
}

void QXPreviewViewController::activeLayerDidChange(const QXNotification&)
{
    // The notification's content is not passed on, so the mode has to find the active layer by
    // itself.
    if (auto* mode = sunRaysMode())
        mode->activeLayerDidChange();
}

// ---- gradient and radial masks: the doors of their canvas mode

QXMaskControlCanvasMode* QXPreviewViewController::maskControls() const
{
    // One object, registered under QXModeGradient, serves both the gradient and the radial mask.
    // The radial doors look it up under this key too, so if this entry is empty, both tools do
    // nothing.
    return dynamic_cast<QXMaskControlCanvasMode*>(m_modes[QXModeGradient]);
}

QXGradientControlProtocol* QXPreviewViewController::gradientControlView() const
{
    const auto* modes = maskControls();
    return modes ? modes->gradientControl() : nullptr;
}

QXRadialGradientControlProtocol* QXPreviewViewController::radialControlView() const
{
    const auto* modes = maskControls();
    return modes ? modes->radialControl() : nullptr;
}

void QXPreviewViewController::enterModeGradient()
{
    // Since the object is shared, the mode argument is what tells it which of its two controls is
    // meant. The radial doors must pass QXModeRadial, or they would act on the gradient control.
    if (auto* modes = maskControls())
        modes->enter(QXModeGradient);
}

void QXPreviewViewController::configureGradientControlView()
{
    if (auto* modes = maskControls())
        modes->configureControl(QXModeGradient);
}

void QXPreviewViewController::gradientControlDidChange(quint64 mode, bool lowRes, double tilt, double height, double x, double y)
{
    // Unlike the other gradient doors, this one hands on the mode number it was given instead of a
    // fixed QXModeGradient.
    if (auto* modes = maskControls())
        modes->gradientControlDidChange(mode, lowRes, tilt, height, x, y);
}

void QXPreviewViewController::escapeModeGradient()
{
    if (auto* modes = maskControls())
        modes->escape(QXModeGradient);
}

void QXPreviewViewController::resetModeGradient()
{
    if (auto* modes = maskControls())
        modes->resetControl(QXModeGradient);
}

void QXPreviewViewController::layoutGradientView()
{
    if (auto* modes = maskControls())
        modes->layoutControl(QXModeGradient);
}

void QXPreviewViewController::enterModeRadial()
{
    if (auto* modes = maskControls())
        modes->enter(QXModeRadial);
}

void QXPreviewViewController::configureRadialControlView()
{
    if (auto* modes = maskControls())
        modes->configureControl(QXModeRadial);
}

void QXPreviewViewController::radialControlDidChange(bool inverted, bool lowRes, double tilt, double inner, double outer,
                                                     double aspect, double x, double y)
{
    // No mode number is needed, because the handler itself is specific to the radial control. The
    // values keep their order, and as six of them are plain doubles, the compiler would not notice
    // two being swapped.
    if (auto* modes = maskControls())
        modes->radialControlDidChange(inverted, lowRes, tilt, inner, outer, aspect, x, y);
}

void QXPreviewViewController::escapeModeRadial()
{
    if (auto* modes = maskControls())
        modes->escape(QXModeRadial);
}

void QXPreviewViewController::resetRadialMode()
{
    if (auto* modes = maskControls())
        modes->resetControl(QXModeRadial);
}

void QXPreviewViewController::layoutRadialControlView()
{
    if (auto* modes = maskControls())
        modes->layoutControl(QXModeRadial);
}

// ---- the mask bars' Invert and Reset

void QXPreviewViewController::radialGradientToolDidInvert(const QXNotification&)
{
    if (auto* modes = maskControls())
        modes->radialToolDidInvert();
}

void QXPreviewViewController::layerMaskDidInvert(const QXNotification&)
{
    if (auto* modes = maskControls())
        modes->maskDidInvert();
}

void QXPreviewViewController::maskChangeNodeNotification(const QXNotification& notification)
{
    // Any non-zero number counts as true: 0 gives false, 1 and 2 both give true. A missing "Mode"
    // entry reads as an invalid QVariant, which converts to 0 and so to false.
    if (auto* modes = maskControls())
        modes->maskChangeMode(notification.userInfo.value(QStringLiteral("Mode")).toLongLong() != 0);
}

void QXPreviewViewController::radialGradientMaskClear(const QXNotification&)
{
    // Logged ahead of the lookup, so the line appears even when there is no mask mode to clear.
    QXLOG(QStringLiteral("radialGradientMaskClear"));
    if (auto* modes = maskControls())
        modes->maskClear();
}

// ---- grid

void QXPreviewViewController::showGridView()
{
    // isHidden() reports the widget's own hidden state, not whether it can be seen on screen. A
    // grid already shown is therefore neither raised nor laid out again here; a caller that needs
    // a new position must call layoutGridView().
    if (!gridView()->isHidden())
        return;
    gridView()->show();
    gridView()->raise();
    // The grid may have been hidden while the image moved or was zoomed, so its old geometry
    // cannot be reused.
    layoutGridView();
}

void QXPreviewViewController::hideGridView()
{
    if (!gridView()->isHidden())
        gridView()->hide();
}

void QXPreviewViewController::layoutGridView()
{
    // The geometry is a snapshot of the visible part at the time of the call. It does not follow
    // the image, so this has to run again whenever that part changes.
    gridView()->setGeometry(widgetFrameForImageViewRect(imageView()->frameForImageVisiblePart()));
}

void QXPreviewViewController::sliderViewHighlighted(const QXNotification& notification)
{
    // A notification without the "highlighted" entry reads as false and hides the grid.
    if (notification.userInfo.value(QStringLiteral("highlighted")).toBool())
        showGridView();
    else
        hideGridView();
}
