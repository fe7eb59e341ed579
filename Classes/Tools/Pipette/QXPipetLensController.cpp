#include "Classes/Tools/Pipette/QXPipetLensController.h"

#include "Classes/Canvas/Pipette/QXPipetLensControllerDelegate.h"
#include "Classes/Tools/Pipette/QXPipetLensViewController.h"
#include "Platform/UI/QXEventMonitor.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

QXPipetLensController::QXPipetLensController()
{
    createMonitors();
    // A tool window above the document that never takes the focus from it.
    m_window = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                        | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    m_window->setObjectName(QStringLiteral("QXPipetLensWindow"));
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_lensViewController = new QXPipetLensViewController(m_window);
    layout->addWidget(m_lensViewController);
    m_window->setFixedSize(m_lensViewController->size());
}

QXPipetLensController::~QXPipetLensController()
{
    for (const quint64 monitor : { m_mouseMoveMonitor, m_activateMonitor })
        if (monitor)
            QXEventMonitor::shared().removeMonitor(monitor);
    delete m_window.data();
}

void QXPipetLensController::createMonitors()
{
    std::weak_ptr<int> alive = m_alive;
    // This application's pointer moves only: the lens never watches other programs.
    m_mouseMoveMonitor = QXEventMonitor::shared().addLocalMonitor({ QEvent::MouseMove }, [this, alive](QObject*, QEvent* event) {
        if (alive.expired())
            return false;
        // One move reaches the window and each widget it passes through: ask once per position.
        const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
        if (m_lastMovePosition && *m_lastMovePosition == global)
            return false;
        m_lastMovePosition = global;
        showLens();
        return false;
    });
    // Where the window system ignores the no-focus hints, showing the lens activates it: the
    // document is then no longer the active window, and the next move closes the lens.
    m_activateMonitor = QXEventMonitor::shared().addLocalMonitor({ QEvent::WindowActivate }, [this, alive](QObject* receiver, QEvent*) {
        if (alive.expired() || receiver != m_window.data())
            return false;
        if (m_documentWindow && m_documentWindow->isVisible())
            m_documentWindow->activateWindow();
        return false;
    });
}

QPoint QXPipetLensController::windowOriginForPointer(const QPointF& screenPoint, const QSize& windowSize)
{
    // y-up: lower-left at (x + 5, y − 2); Qt's screen grows downwards.
    return QPoint(int(std::lround(screenPoint.x() + kOffsetX)),
                  int(std::lround(screenPoint.y() - kOffsetY)) - windowSize.height());
}

void QXPipetLensController::showLens()
{
    auto* delegate = dynamic_cast<QXPipetLensControllerDelegate*>(m_delegate.data());
    if (!delegate)
        return;
    const QPointF pointer = QCursor::pos();
    std::weak_ptr<int> alive = m_alive;
    delegate->getLensImageForPoint(pointer, QSize(kSampleSide, kSampleSide),
        [this, alive, pointer](const QImage& image, const QColor&) {
            // An answer after the controller went is dropped.
            if (!alive.expired())
                showImage(image, pointer);
        });
}

void QXPipetLensController::showImage(const QImage& image, const QPointF& screenPoint)
{
    if (image.isNull()) {
        hideLens();
        return;
    }
    const QColor centre = image.pixelColor(int(std::trunc(image.width() * 0.5)), int(std::trunc(image.height() * 0.5)));
    m_lensViewController->updateWithImage(image, centre.redF(), centre.greenF(), centre.blueF());
    if (QWidget* active = QApplication::activeWindow(); active && active != m_window)
        m_documentWindow = active;
    m_window->move(windowOriginForPointer(screenPoint, m_window->size()));
    m_window->show();
    m_window->raise();
}

void QXPipetLensController::hideLens()
{
    if (m_window)
        m_window->hide();
}
