#pragma once

#include "Platform/QXNotificationObserver.h"

#include <QRect>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class QXAppStateService;
class QXImageView;
class QXLayerMask;
class QXMainModelProtocol;
class QXPipetLensControllerProtocol;
class QXPreviewViewController;
class QXTransitHold;
struct QXNotification;

// One tool's part of the canvas: what it puts on the canvas when its mode is entered, what it
// takes down when the mode is left, how its overlays follow the visible image and what it drops
// when the document changes. The canvas (QXPreviewViewController) keeps what every mode shares
// (the views, the processors and their copies, the refresh loop) and hands each transit step to
// the object registered for the mode (QXCanvasModeRegistry). One object per canvas; each
// default does nothing.
class QXCanvasMode {
public:
    explicit QXCanvasMode(QXPreviewViewController& canvas)
        : m_canvas(canvas)
    { }
    virtual ~QXCanvasMode() = default;
    QXCanvasMode(const QXCanvasMode&) = delete;
    QXCanvasMode& operator=(const QXCanvasMode&) = delete;

    // A transit leaves `mode` (its first step, before any escape).
    virtual void transitStart(quint64 mode) { Q_UNUSED(mode); }
    // Leaving `mode`: `hold` keeps the step until what the mode waits for has come.
    virtual void preEscape(quint64 mode, std::shared_ptr<QXTransitHold> hold)
    {
        Q_UNUSED(mode);
        Q_UNUSED(hold);
    }
    // Entering `mode`: `hold`, when kept, is given back once the mode is ready.
    virtual void preEnter(quint64 mode, std::unique_ptr<QXTransitHold> hold)
    {
        Q_UNUSED(mode);
        Q_UNUSED(hold);
    }
    virtual void postEnter(quint64 mode) { Q_UNUSED(mode); }
    // The visible region moved while `mode` is current.
    virtual void followRegion(quint64 mode) { Q_UNUSED(mode); }
    // The canvas was laid out again (any mode).
    virtual void layout() { }
    // The document changed: whatever the mode put on the canvas goes.
    virtual void reset() { }

protected:
    QXPreviewViewController& canvas() const { return m_canvas; }
    QWidget* canvasWidget() const;
    QXImageView* imageView() const;
    std::shared_ptr<QXAppStateService> appState() const;
    std::shared_ptr<QXMainModelProtocol> document() const;
    quint64 currentMode() const;
    quint64 toMode() const;
    std::shared_ptr<QXLayerMask> editedMask() const;
    // The control frame: the visible image's size, centred in the canvas.
    QRect centredControlFrame() const;
    void showBeginDrawHint(const QString& messageKey) const;
    void hideBeginDrawHint() const;
    // No hint waits for the user to draw (never shown, or drawn since).
    bool beginDrawHintHidden() const;
    void forceZoomFit() const;
    // The canvas's pipette lens (the image view's pipette display shares it).
    std::shared_ptr<QXPipetLensControllerProtocol>& pipetLens() const;

    // Observers the mode keeps by group; a group is dropped whole.
    void observe(const QString& group, const QString& name, const void* sender,
        std::function<void(const QXNotification&)> handler);
    void stopObserving(const QString& group);

private:
    QXPreviewViewController& m_canvas;
    std::vector<std::pair<QString, QXNotificationObserver>> m_observers;
};
