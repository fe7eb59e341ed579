/*
 * Gives the mode classes their access to the canvas, so that they need not know its members. Most
 * methods forward straight to the canvas; the others add a null check, a type check or a lifetime
 * guard. The observers are the one state kept here, and they live as long as their group or the
 * mode object.
 */
#include "Classes/Canvas/Modes/QXCanvasMode.h"

#include "Classes/Canvas/Preview/Accessories/QXBeginDrawViewController.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"

#include <algorithm>

namespace {

constexpr qint64 kQXUIIdZoomFit = 119;

} // namespace

QWidget* QXCanvasMode::canvasWidget() const
{
    return &m_canvas;
}

QXImageView* QXCanvasMode::imageView() const
{
    return m_canvas.imageView();
}

std::shared_ptr<QXAppStateService> QXCanvasMode::appState() const
{
    return m_canvas.appState();
}

std::shared_ptr<QXMainModelProtocol> QXCanvasMode::document() const
{
    return m_canvas.document();
}

quint64 QXCanvasMode::currentMode() const
{
    return m_canvas.currentMode();
}

quint64 QXCanvasMode::toMode() const
{
    return m_canvas.toMode();
}

std::shared_ptr<QXLayerMask> QXCanvasMode::editedMask() const
{
    return m_canvas.editedMask();
}

QRect QXCanvasMode::centredControlFrame() const
{
    return m_canvas.centredControlFrame();
}

void QXCanvasMode::showBeginDrawHint(const QString& messageKey) const
{
    m_canvas.showBeginDrawHint(messageKey);
}

std::unique_ptr<QXTransitHold> QXCanvasMode::takeHold(const char* selector, int line) const
{
    return m_canvas.takeHold(selector, line);
}

void QXCanvasMode::showRenderedPicture(
    const std::shared_ptr<QXIPImage>& image, const QRectF& roi, const QSizeF& size, const QRectF& changed) const
{
    m_canvas.showRenderedPicture(image, roi, size, changed);
}

void QXCanvasMode::forgetRenderedPicture() const
{
    m_canvas.forgetRenderedPicture();
}

void QXCanvasMode::hideBeginDrawHint() const
{
    // No controller means no hint was ever made, so there is nothing to hide.
    if (m_canvas.m_beginDrawController)
        m_canvas.m_beginDrawController->hide();
}

bool QXCanvasMode::beginDrawHintHidden() const
{
    // A missing controller counts as hidden, so callers can't tell "never shown" from "drawn
    // since".
    return !m_canvas.m_beginDrawController || m_canvas.m_beginDrawController->isHidden();
}

void QXCanvasMode::forceZoomFit() const
{
    // The zoom goes through the document's reaction as a UI mark; without a document or a reaction
    // the zoom stays as it is.
    if (const auto model = document())
        if (const auto reaction = model->reaction())
            reaction->forceReactionMark(kQXUIIdZoomFit);
}

void QXCanvasMode::useStateWorkingProcessor() const
{
    if (const auto state = appState())
        if (const auto working = std::dynamic_pointer_cast<QXRavxProcessor>(state->workingProcessor()))
            m_canvas.setWorkingProcessor(working);
}

void QXCanvasMode::performLater(const QString& name, std::function<void()> work, double delay) const
{
    // The guard covers the canvas alone: anything else `work` captures must itself outlive the
    // delay.
    m_canvas.perform(name, whileAlive(&m_canvas, [work = std::move(work)](QXPreviewViewController*) { work(); }), delay);
}

void QXCanvasMode::releaseAfterCroppedBackground(std::shared_ptr<QXTransitHold> hold,
    std::function<void(QXPreviewViewController&, std::shared_ptr<QXImageProtocol>)> then) const
{
    m_canvas.releaseAfterCroppedBackground(std::move(hold), std::move(then));
}

std::shared_ptr<QXPipetLensControllerProtocol>& QXCanvasMode::pipetLens() const
{
    // This is a reference to the canvas's own pointer, so assigning to it replaces or drops the
    // lens for the image view too.
    return m_canvas.m_pipetLensController;
}

void QXCanvasMode::observe(const QString& group, const QString& name, const void* sender,
    std::function<void(const QXNotification&)> handler)
{
    // Nothing is checked for duplicates: observing the same name twice in a group keeps two
    // observers.
    m_observers.emplace_back(group, QXNotificationObserver(name, sender, std::move(handler)));
}

void QXCanvasMode::stopObserving(const QString& group)
{
    // Removes every entry of the group at once; an unknown group changes nothing, so it can be
    // called without checking first.
    std::erase_if(m_observers, [&](const auto& entry) { return entry.first == group; });
}
