/*
 * Puts the toning control over the canvas while the mode is active and takes it away on leaving.
 * preEnter goes through showControl, which switches the image view's mode and zoom, obtains the
 * control and has updateControl bind it to the active filter model. Region and layout changes then
 * only recentre it. preEscape resets the radial and gradient modes before hideControl undoes the
 * display.
 */
#include "Classes/Canvas/Modes/Tools/QXToningCanvasMode.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Canvas/Tools/QXTopBottomControlProtocol.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"

#include <QWidget>

namespace {

constexpr quint64 kZoomFit = 3;

} // namespace

QXToningCanvasMode::~QXToningCanvasMode() = default;

void QXToningCanvasMode::preEnter(quint64, std::unique_ptr<QXTransitHold>)
{
    showControl();
    canvas().startListenLayerDidChangeSublayersNotification();
}

void QXToningCanvasMode::preEscape(quint64, std::shared_ptr<QXTransitHold>)
{
    canvas().resetRadialMode();
    canvas().resetModeGradient();
    hideControl();
    canvas().stopListenLayerDidChangeSublayersNotification();
}

void QXToningCanvasMode::followRegion(quint64)
{
    layoutControl();
}

void QXToningCanvasMode::layout()
{
    layoutControl();
}

void QXToningCanvasMode::showControl()
{
    const auto state = appState();
    if (!state)
        return;
    imageView()->setMode(QXImageViewModeControl);
    state->zoomWithType(kZoomFit);
    // Made on the first entry and kept afterwards: hideControl only hides it, so later entries
    // reuse the same instance.
    if (!m_control)
        m_control = QXInjectorService::shared().makeInstanceByProtocol<QXTopBottomControlProtocol>();
    if (!m_control)
        return; // no toning tool in this build
    updateControl();
    // Qt hides a widget when its parent is set, so show() has to come after setParent(), and
    // raise() puts it above its siblings.
    m_control->view()->setParent(canvasWidget());
    m_control->view()->show();
    m_control->view()->raise();
    layoutControl();
    imageView()->setIgnoresInvalidateCursor(true);
}

void QXToningCanvasMode::updateControl()
{
    const auto state = appState();
    const auto model = document();
    if (!state || !model || !m_control)
        return;
    // Compared by address: a control already bound to this very model object is left as it is.
    if (m_control->activeFilterModel() == &state->activeFilterModel())
        return;
    const auto reaction = model->reaction();
    m_control->setViewModel(&state->activeFilterModel(), reaction.get(), &state->imageOrientationModel());
}

void QXToningCanvasMode::hideControl()
{
    if (m_control)
        if (QWidget* shown = m_control->controlView()) {
            shown->hide();
            if (shown != m_control->view())
                m_control->view()->hide();
        }
    imageView()->setIgnoresInvalidateCursor(false);
}

void QXToningCanvasMode::layoutControl()
{
    if (m_control)
        m_control->view()->setGeometry(centredControlFrame());
}
