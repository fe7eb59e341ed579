#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

#include <functional>

class QAction;
class QScrollArea;
class QWidget;

// Small additions to widgets, scroll areas, images and menu actions that the
// controllers share.
namespace qxview {

// The pointer in `view`'s coordinates.
QPointF mouseLocation(const QWidget* view);
// A plain fill behind the view (an invalid colour removes it) and its read-back.
void setColor(QWidget* view, const QColor& color);
QColor color(const QWidget* view);
// Stretches the view over its parent (nothing without one).
void addSuperviewSizedConstraints(QWidget* view);
// The view's opacity through an opacity effect it gets on first use: `alphaValue` answers the
// value last asked for at once, also while an animated change (0.25 s) is still on its way.
void setAlphaValue(QWidget* view, double alpha, bool animated = false);
double alphaValue(const QWidget* view);
// Adds `child` to `view`; alignment 0 stretches it over `view`, others leave its geometry alone.
void addSubview(QWidget* view, QWidget* child, qint32 alignment);
// Puts `view` into `container`, stretched over it.
void embedInContainer(QWidget* view, QWidget* container);
// A picture of the view at its size, also while it is hidden.
QImage imageRepresentation(QWidget* view);
void scrollToBottom(QScrollArea* scrollArea);
// The image clipped to rounded corners of `radius`.
QImage imageWithCornerRadius(const QImage& image, double radius);
// The menu command's title from a localisation key / its key equivalent (the character; the
// item's modifiers stay); empty arguments change nothing.
void updateTitle(QAction* action, const QString& key);
void updateKeyEquivalent(QAction* action, const QString& key);
// How views redraw while their window is resized live: 0 every time their size changes, 1 only
// when asked (what they show stays and only newly shown parts are drawn). The policy is set on
// the view and everything inside it; `restoreRedrawPolicies` puts back what was there before
// and redraws them.
void setRecursivelyRedrawPolicy(QWidget* view, int policy);
void restoreRedrawPolicies(QWidget* view);
// Runs the block; widgets here have no implicit animations to switch off.
inline void QXRunNoAnimationBlock(const std::function<void()>& block)
{
    if (block)
        block();
}

} // namespace qxview
