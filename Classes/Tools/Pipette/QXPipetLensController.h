#pragma once

#include "Classes/Canvas/Tools/QXPipetLensControllerProtocol.h"
#include "Classes/Tools/Pipette/QXPipetLensViewController.h"

#include <QImage>
#include <QPointer>
#include <QPointF>
#include <QWidget>

#include <memory>
#include <optional>

class QObject;

// The pipette's magnifier: a small frameless window on top beside the pointer with the 5 × 5
// image pixels under it and their values. Every pointer move in this application asks the
// canvas for the picture; no picture (off the image, another window in front) closes the
// window until the next one. The window is only ever moved, never resized here.
class QXPipetLensController : public QXPipetLensControllerProtocol {
public:
    static constexpr int kSampleSide = 5;
    // From the pointer to the window's lower-left corner, y-up.
    static constexpr double kOffsetX = 5, kOffsetY = -2;

    QXPipetLensController();
    ~QXPipetLensController() override;

    void setDelegate(QObject* delegate) override { m_delegate = delegate; }
    QObject* delegate() const { return m_delegate; }
    void showLens() override;
    void hideLens() override;

    QWidget* window() const { return m_window; }
    QXPipetLensViewController* lensViewController() const { return m_lensViewController; }
    // The window's top-left corner for a pointer at `screenPoint` (Qt's y-down screen points).
    static QPoint windowOriginForPointer(const QPointF& screenPoint, const QSize& windowSize);

    // The answer for a pointer at `screenPoint`: show the picture there, or close without one.
    void showImage(const QImage& image, const QPointF& screenPoint);

private:
    void createMonitors();

    QPointer<QObject> m_delegate;
    quint64 m_mouseMoveMonitor = 0, m_activateMonitor = 0;
    QPointer<QWidget> m_window;
    // The document window the lens was shown over: it keeps the activation.
    QPointer<QWidget> m_documentWindow;
    QPointer<QXPipetLensViewController> m_lensViewController;
    std::optional<QPointF> m_lastMovePosition;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
