/*
 * Gives a view a cursor of any size: an image within the size limit becomes an ordinary QCursor, a
 * larger one is painted by an overlay widget while the system cursor is blanked. The overlay is a
 * child of the window, so it can reach past the view's edges, and it follows the pointer by
 * filtering the view's events. A small link object, child of the view, ties the two together;
 * finding, replacing and removing the overlay all go through it.
 */
#include "Platform/UI/QXLargeCursor.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace {

const char* const kLinkName = "qxLargeCursorLink";

// Has to ignore the mouse: otherwise it would sit under the pointer and take the events that the
// view, and its own tracking, depend on.
class QXCursorOverlay : public QWidget {
public:
    QXCursorOverlay(QWidget* view, const QPixmap& image, QPoint hotSpot)
        : QWidget(view->window())
        , m_view(view)
        , m_image(image)
        , m_hotSpot(hotSpot)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        // Sized in logical units: a 256-pixel image with a device pixel ratio of 2 gives a
        // 128-unit widget.
        resize(image.deviceIndependentSize().toSize());
        hide();
        // Without tracking, moves arrive only while a button is held and the overlay would stand
        // still.
        view->setMouseTracking(true);
        view->installEventFilter(this);
        // A pointer already inside the view sends no new Enter, so the overlay is placed at once.
        if (view->underMouse())
            follow(view->mapFromGlobal(QCursor::pos()));
    }

    // A new picture in place: a drag that changes the cursor at every move keeps one overlay.
    void setImage(const QPixmap& image, QPoint hotSpot)
    {
        if (image.cacheKey() == m_image.cacheKey() && hotSpot == m_hotSpot)
            return;
        // Keeps the hot spot still: at position 100 with hot spot 40 the tip is at 140, so a new
        // hot spot of 60 moves the widget to 80.
        const QPoint tip = pos() + m_hotSpot;
        m_image = image;
        m_hotSpot = hotSpot;
        resize(image.deviceIndependentSize().toSize());
        move(tip - m_hotSpot);
        update();
    }

    void follow(QPoint inView)
    {
        if (!m_view)
            return;
        const QPoint inWindow = m_view->mapTo(parentWidget(), inView);
        move(inWindow - m_hotSpot);
        // Siblings created or raised later would otherwise cover the cursor.
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view) {
            switch (event->type()) {
            case QEvent::MouseMove:
                follow(static_cast<QMouseEvent*>(event)->position().toPoint());
                break;
            case QEvent::Enter:
                follow(m_view->mapFromGlobal(QCursor::pos()));
                break;
            case QEvent::Leave:
            case QEvent::Hide:
                hide();
                break;
            default:
                break;
            }
        }
        // Only observes; the view still gets each event.
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_image);
    }

private:
    QPointer<QWidget> m_view;
    QPixmap m_image;
    QPoint m_hotSpot;
};

// Lives as a child of the view: when the view goes, so does its overlay on the window.
class QXCursorLink : public QObject {
public:
    QXCursorLink(QWidget* view, QWidget* overlay)
        : QObject(view)
        , overlay(overlay)
    {
        setObjectName(QLatin1String(kLinkName));
    }
    // The pointer is guarded because the window may destroy the overlay first; deleting null then
    // does nothing.
    ~QXCursorLink() override { delete overlay.data(); }
    QPointer<QWidget> overlay;
};

// Searches direct children only, so a nested view's link is not taken for this one's.
QXCursorLink* linkOf(QWidget* view)
{
    return view->findChild<QXCursorLink*>(QLatin1String(kLinkName), Qt::FindDirectChildrenOnly);
}

} // namespace

int QXLargeCursor::systemCursorSizeLimit()
{
    bool ok = false;
    // Unset, unreadable, zero or negative values fall back to 64.
    const int value = qEnvironmentVariableIntValue("ZEVRANE_MAX_CURSOR_SIZE", &ok);
    return ok && value > 0 ? value : 64;
}

QWidget* QXLargeCursor::overlayForView(QWidget* view)
{
    if (!view)
        return nullptr;
    QXCursorLink* link = linkOf(view);
    return link ? link->overlay.data() : nullptr;
}

void QXLargeCursor::unsetCursor(QWidget* view)
{
    if (!view)
        return;
    delete linkOf(view);
    view->unsetCursor();
}

void QXLargeCursor::setCursor(QWidget* view, const QPixmap& image, QPoint hotSpot)
{
    if (!view)
        return;
    const QSize devicePixels = image.size();
    const int limit = systemCursorSizeLimit();
    // Compared in device pixels, and the limit itself still fits: with 64, a 64-pixel image stays
    // an ordinary cursor and a 65-pixel one gets the overlay.
    const bool large = !image.isNull() && (devicePixels.width() > limit || devicePixels.height() > limit);
    if (QXCursorLink* link = linkOf(view); large && link && link->overlay) {
        static_cast<QXCursorOverlay*>(link->overlay.data())->setImage(image, hotSpot);
        return;
    }
    // Drops any earlier overlay before either branch, so two cursors are never drawn together.
    unsetCursor(view);
    if (!large) {
        view->setCursor(image.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(image, hotSpot.x(), hotSpot.y()));
        return;
    }
    view->setCursor(Qt::BlankCursor);
    // The link becomes a child of the view, which owns it from here on.
    new QXCursorLink(view, new QXCursorOverlay(view, image, hotSpot));
}
