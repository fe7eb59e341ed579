/*
 * Gives plain widgets shared view behaviour and keeps the state for it on the widget itself, as
 * dynamic properties or child objects, so it goes away with the widget. Opacity runs through a
 * graphics effect, the fill through the palette, and stretching through an event filter on the
 * parent. The two redraw policy functions form a pair: one saves each view's old attribute, the
 * other puts it back and forgets it. Null views are accepted throughout.
 */
#include "Frameworks/QXServices/UI/Helpers/QXViewAdditions.h"
#include "Frameworks/QXServices/UI/Menus/QXMenuTags.h"

#include "Frameworks/QXServices/QXSLocalization.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

namespace qxview {

namespace {
const char* const kColorProperty = "qxViewColor";
const char* const kAlphaProperty = "qxViewAlpha";
constexpr int kAlphaAnimationMs = 250;

// Keeps a child stretched over its parent as the parent changes size.
class QXStretchToParent : public QObject {
public:
    // The child must already have a parent here. Being owned by the child, the filter cannot
    // outlive the widget it points to. The geometry is set at once because no resize event arrives
    // until the parent next changes size.
    explicit QXStretchToParent(QWidget* child)
        : QObject(child)
        , m_child(child)
    {
        child->parentWidget()->installEventFilter(this);
        child->setGeometry(child->parentWidget()->rect());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == m_child->parentWidget())
            m_child->setGeometry(m_child->parentWidget()->rect());
        // Returning false lets the parent still handle its own events.
        return false;
    }

private:
    QWidget* m_child;
};
} // namespace

QPointF mouseLocation(const QWidget* view)
{
    return view ? QPointF(view->mapFromGlobal(QCursor::pos())) : QPointF();
}

void setAlphaValue(QWidget* view, double alpha, bool animated)
{
    if (!view)
        return;
    alpha = std::clamp(alpha, 0.0, 1.0);
    // Recorded before any animation starts, which is how alphaValue can answer with the target
    // rather than the opacity on screen.
    view->setProperty(kAlphaProperty, alpha);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        // QGraphicsOpacityEffect starts at 0.7 by itself; setting 1 makes the first fade begin
        // from a fully visible view.
        effect->setOpacity(1);
        view->setGraphicsEffect(effect);
    }
    // One animation per view: a new change starts from what is on screen.
    auto* running = effect->findChild<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly);
    // Deleting the animation leaves the effect at its intermediate opacity. A fade from 1 to 0
    // interrupted at 0.4 by a request for 1 therefore continues from 0.4 without a jump.
    delete running;
    if (!animated || qFuzzyCompare(effect->opacity(), alpha)) {
        effect->setOpacity(alpha);
        return;
    }
    auto* animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(kAlphaAnimationMs);
    animation->setStartValue(effect->opacity());
    animation->setEndValue(alpha);
    // The animation deletes itself when it ends, so the lookup above normally finds one only while
    // a fade is under way.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

double alphaValue(const QWidget* view)
{
    if (!view)
        return 0;
    const QVariant alpha = view->property(kAlphaProperty);
    // A view whose opacity was never set here counts as fully opaque.
    return alpha.isValid() ? alpha.toDouble() : 1.0;
}

void setColor(QWidget* view, const QColor& color)
{
    if (!view)
        return;
    view->setProperty(kColorProperty, color);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
    // Child widgets do not paint their palette background unless this is on. An invalid colour
    // switches it off, which removes the fill.
    view->setAutoFillBackground(color.isValid());
}

QColor color(const QWidget* view)
{
    return view ? view->property(kColorProperty).value<QColor>() : QColor();
}

void addSuperviewSizedConstraints(QWidget* view)
{
    if (!view || !view->parentWidget())
        return;
    if (!view->findChild<QXStretchToParent*>(QString(), Qt::FindDirectChildrenOnly))
        new QXStretchToParent(view);
}

void addSubview(QWidget* view, QWidget* child, qint32 alignment)
{
    if (!view || !child)
        return;
    // setParent hides the widget, so show has to follow it. Stretching comes last because it needs
    // the new parent.
    child->setParent(view);
    child->show();
    if (alignment == 0)
        addSuperviewSizedConstraints(child);
}

void embedInContainer(QWidget* view, QWidget* container)
{
    addSubview(container, view, 0);
}

QImage imageRepresentation(QWidget* view)
{
    if (!view)
        return QImage();
    const bool hidden = view->isHidden();
    // The attribute keeps a hidden view off the screen while grab lays it out and paints it. It is
    // lifted afterwards, or a later show would stay invisible.
    if (hidden)
        view->setAttribute(Qt::WA_DontShowOnScreen, true);
    const QImage image = view->grab().toImage();
    if (hidden)
        view->setAttribute(Qt::WA_DontShowOnScreen, false);
    return image;
}

void scrollToBottom(QScrollArea* scrollArea)
{
    if (scrollArea)
        scrollArea->verticalScrollBar()->setValue(scrollArea->verticalScrollBar()->maximum());
}

QImage imageWithCornerRadius(const QImage& image, double radius)
{
    QImage rounded(image.size(), QImage::Format_ARGB32_Premultiplied);
    // With the ratio copied, drawing and radius are in device-independent units: a 200 x 100 pixel
    // image at ratio 2 is clipped as 100 x 50.
    rounded.setDevicePixelRatio(image.devicePixelRatio());
    // A new QImage holds uninitialised pixels, so the corners outside the clip must be cleared
    // explicitly.
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.setFillRule(Qt::OddEvenFill);
    clip.addRoundedRect(QRectF(QPointF(), image.deviceIndependentSize()), radius, radius);
    painter.setClipPath(clip);
    painter.drawImage(QPointF(0, 0), image);
    return rounded;
}

void updateTitle(QAction* action, const QString& key)
{
    if (action && !key.isNull())
        action->setText(qxmenu::itemText(QXSLocalization::localizedStringForKey(key)));
}

void updateKeyEquivalent(QAction* action, const QString& key)
{
    // Only a null key is ignored; an empty but non-null key goes on to clear the shortcut below.
    if (!action || key.isNull())
        return;
    // A key equivalent is the character alone: the item keeps its modifier mask.
    const QKeySequence typed = key == QString(QChar(8)) ? QKeySequence(Qt::Key_Backspace) : QKeySequence(key);
    if (typed.isEmpty()) {
        action->setShortcut({});
        return;
    }
    // The modifiers come from the present shortcut: an item on Ctrl+Z given "y" ends up on Ctrl+Y.
    // Once a shortcut has been cleared its modifiers are gone, and the next key is set bare.
    const Qt::KeyboardModifiers modifiers
        = action->shortcut().isEmpty() ? Qt::KeyboardModifiers() : action->shortcut()[0].keyboardModifiers();
    action->setShortcut(QKeySequence(QKeyCombination(modifiers, typed[0].key())));
}

} // namespace qxview

namespace {

// Where a view keeps the redraw attribute it had before a policy was set.
constexpr const char* kSavedRedrawPolicy = "qxSavedRedrawPolicy";

QList<QWidget*> viewAndSubviews(QWidget* view)
{
    // findChildren searches recursively, so the list holds every nested widget as well as the view
    // itself.
    QList<QWidget*> views { view };
    views += view->findChildren<QWidget*>();
    return views;
}

} // namespace

void qxview::setRecursivelyRedrawPolicy(QWidget* view, int policy)
{
    if (!view)
        return;
    for (QWidget* each : viewAndSubviews(view)) {
        // Saved only once, so setting policy 0 and then 1 still remembers the original attribute.
        // Saving again would make the restore bring back the earlier policy instead.
        if (!each->property(kSavedRedrawPolicy).isValid())
            each->setProperty(kSavedRedrawPolicy, each->testAttribute(Qt::WA_StaticContents));
        each->setAttribute(Qt::WA_StaticContents, policy == 1);
    }
}

void qxview::restoreRedrawPolicies(QWidget* view)
{
    if (!view)
        return;
    for (QWidget* each : viewAndSubviews(view)) {
        const QVariant saved = each->property(kSavedRedrawPolicy);
        // Views added after the policy was set have nothing saved and keep their attribute.
        if (!saved.isValid())
            continue;
        each->setAttribute(Qt::WA_StaticContents, saved.toBool());
        // An invalid QVariant removes the dynamic property, so the next policy change saves the
        // attribute afresh.
        each->setProperty(kSavedRedrawPolicy, QVariant());
        each->update();
    }
}
