#include "Classes/Canvas/Modes/QXCanvasMode.h"

#include "Classes/Canvas/Preview/Accessories/QXBeginDrawViewController.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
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

void QXCanvasMode::hideBeginDrawHint() const
{
    if (m_canvas.m_beginDrawController)
        m_canvas.m_beginDrawController->hide();
}

bool QXCanvasMode::beginDrawHintHidden() const
{
    return !m_canvas.m_beginDrawController || m_canvas.m_beginDrawController->isHidden();
}

void QXCanvasMode::forceZoomFit() const
{
    if (const auto model = document())
        if (const auto reaction = model->reaction())
            reaction->forceReactionMark(kQXUIIdZoomFit);
}

std::shared_ptr<QXPipetLensControllerProtocol>& QXCanvasMode::pipetLens() const
{
    return m_canvas.m_pipetLensController;
}

void QXCanvasMode::observe(const QString& group, const QString& name, const void* sender,
    std::function<void(const QXNotification&)> handler)
{
    m_observers.emplace_back(group, QXNotificationObserver(name, sender, std::move(handler)));
}

void QXCanvasMode::stopObserving(const QString& group)
{
    std::erase_if(m_observers, [&](const auto& entry) { return entry.first == group; });
}
