/*
 * Keeps the ellipse of a focus-blur filter on the canvas and passes its values to the app state. A
 * push of the toolbar's focus-area button arrives in focusButtonDidClick, which leads to show() or
 * hide(); the control's callback packs each change into a map for focusAreaDidChange. Both widgets
 * are made on first use and owned here, while the canvas widgets are only watched.
 * configureWithImageView has to come before show(), because without a root view the control gets
 * no parent and isn't shown.
 */
#include "Classes/Tools/FocusBlur/QXFocusBlurController.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Tools/QXControlTurn.h"
#include "Classes/Canvas/Tools/QXOverlayGeometry.h"
#include "Classes/Masks/Gradient/QXRadialGradientControlView.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Tools/FocusBlur/QXFocusBlurAdditionalToolbar.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QPointer>

QXFocusBlurController::QXFocusBlurController() = default;

QXFocusBlurController::~QXFocusBlurController()
{
    // Ours even while the canvas shows them; their callbacks name this controller.
    delete m_radialGradientControlView.data();
    // QPointer is null if a parent widget has already destroyed the view, and deleting null does
    // nothing, so neither is freed twice.
    delete m_focusBlurAdditionalToolbar.data();
}

std::shared_ptr<QXAppStateService> QXFocusBlurController::appState() const
{
    // The main model is held weakly, so it can be gone; callers then get null and skip their work.
    const auto model = m_mainModel.lock();
    return model ? model->appState() : nullptr;
}

void QXFocusBlurController::configureWithImageView(QXImageView* imageView, QWidget* rootView, QWidget* toolbarContainer)
{
    m_imageView = imageView;
    m_rootView = rootView;
    m_additionalToolbarContainer = toolbarContainer;
}

QXRadialGradientControlView* QXFocusBlurController::radialGradientControlView()
{
    // Also true after a parent has destroyed the control, so the next call makes a new one.
    if (!m_radialGradientControlView) {
        m_radialGradientControlView = new QXRadialGradientControlView;
        m_radialGradientControlView->setGeometry(0, 0, 0, 0);
        // The ellipse is there at once, never waiting for a first drag.
        m_radialGradientControlView->setWaitForBeginning(false);
    }
    return m_radialGradientControlView;
}

QXFocusBlurAdditionalToolbar* QXFocusBlurController::focusBlurAdditionalToolbar()
{
    if (!m_focusBlurAdditionalToolbar) {
        m_focusBlurAdditionalToolbar = new QXFocusBlurAdditionalToolbar;
        m_focusBlurAdditionalToolbar->setDelegate(this);
    }
    return m_focusBlurAdditionalToolbar;
}

void QXFocusBlurController::configureWithDictionary(const QVariantMap& dictionary)
{
    radialGradientControlView()->configureWithDictionary(dictionary);
}

QWidget* QXFocusBlurController::focusBlurAdditionalToolbarView()
{
    return focusBlurAdditionalToolbar();
}

void QXFocusBlurController::show()
{
    QXRadialGradientControlView* control = radialGradientControlView();
    control->setCallback([this, alive = QPointer<QXRadialGradientControlView>(control)](bool inverted, quint64, bool, double tilt,
                             double inner, double outer, double aspect, double x, double y) {
        if (!alive)
            return;
        using V = QXRadialGradientControlView;
        // The doubles are narrowed to float, so the map holds float variants under these keys.
        const QVariantMap area {
            { V::kQXFocusBlurUserInfoTiltKey, float(tilt) },
            { V::kQXFocusBlurUserInfoInnerRadiusKey, float(inner) },
            { V::kQXFocusBlurUserInfoOuterRadiusKey, float(outer) },
            { V::kQXFocusBlurUserInfoAspectRatioKey, float(aspect) },
            { V::kQXFocusBlurUserInfoRelativeOriginXKey, float(x) },
            { V::kQXFocusBlurUserInfoRelativeOriginYKey, float(y) },
            { V::kQXFocusBlurUserInfoInvertedKey, inverted },
        };
        if (const auto state = appState())
            state->focusAreaDidChange(area);
    });
    if (m_rootView) {
        control->setParent(m_rootView);
        // stackUnder only works between siblings, so the toolbar's container must share the parent
        // for the ellipse to lie below it.
        if (m_additionalToolbarContainer && m_additionalToolbarContainer->parentWidget() == m_rootView)
            control->stackUnder(m_additionalToolbarContainer);
        // Needed on every entry, because setParent hides a widget.
        control->show();
    }
    updateRadialGradientViewFrame();
}

void QXFocusBlurController::hide()
{
    // Tests the member, not the accessor, which would create a control just to hide it.
    if (!m_radialGradientControlView)
        return;
    m_radialGradientControlView->hide();
    // Detached, the control keeps its ellipse for the next show() and no longer dies with the root
    // view.
    m_radialGradientControlView->setParent(nullptr);
}

void QXFocusBlurController::updateRadialGradientViewFrame()
{
    // After the layout of this pass, so the visible image's frame is the new one.
    QPointer<QXRadialGradientControlView> control = m_radialGradientControlView;
    QPointer<QXImageView> imageView = m_imageView;
    QPointer<QWidget> root = m_rootView;
    qxdispatch::asyncMain(whileAlive(control, [imageView, root](auto* control) {
        // The call runs later, so hide() may have detached the control by then; its parent is no
        // longer the root and the frame is left alone.
        if (!imageView || !root || control->parentWidget() != root)
            return;
        // y-up in both widgets; the root's widget frame is flipped once here.
        const QRectF upright = qxoverlay::convertRect(imageView->frameForImageVisiblePart(), imageView, root);
        // Qt places children from the top: with a root 600 high and an area at y 100 that is 300
        // high, the top is 600 - 100 - 300 = 200.
        control->setGeometry(QRectF(upright.x(), root->height() - upright.y() - upright.height(), upright.width(),
                                    upright.height())
                                 .toRect());
    }));
}

void QXFocusBlurController::turnFocusArea(quint64 fromOrientation, quint64 toOrientation)
{
    if (!m_radialGradientControlView || fromOrientation == toOrientation)
        return;
    qxcontrolturn::turnRadialControl(*m_radialGradientControlView, fromOrientation, toOrientation);
    // The area is kept relative to the shown image, so the same image area has new values.
    if (m_radialGradientControlView->parentWidget())
        m_radialGradientControlView->sendCallback();
}

void QXFocusBlurController::focusButtonDidClick(bool pushed)
{
    if (pushed)
        show();
    else
        hide();
}

void QXFocusBlurController::applyButtonDidClick(bool)
{
    if (const auto state = appState())
        QXNotificationCenter::defaultCenter().post(kQXFocusBlurEffectNeededHideNotification, state.get());
}
