#include "Frameworks/QXServices/UI/Helpers/QXViewAdditions.h"

#include "Frameworks/QXServices/QXSLocalization.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace qxview {

namespace {
const char* const kColorProperty = "qxViewColor";

// Keeps a child stretched over its parent as the parent changes size.
class QXStretchToParent : public QObject {
public:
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

void setColor(QWidget* view, const QColor& color)
{
    if (!view)
        return;
    view->setProperty(kColorProperty, color);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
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
    rounded.setDevicePixelRatio(image.devicePixelRatio());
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
        action->setText(QXSLocalization::localizedStringForKey(key));
}

void updateKeyEquivalent(QAction* action, const QString& key)
{
    if (!action || key.isNull())
        return;
    // A key equivalent is the character alone: the item keeps its modifier mask.
    const QKeySequence typed = key == QString(QChar(8)) ? QKeySequence(Qt::Key_Backspace) : QKeySequence(key);
    if (typed.isEmpty()) {
        action->setShortcut({});
        return;
    }
    const Qt::KeyboardModifiers modifiers
        = action->shortcut().isEmpty() ? Qt::KeyboardModifiers() : action->shortcut()[0].keyboardModifiers();
    action->setShortcut(QKeySequence(QKeyCombination(modifiers, typed[0].key())));
}

} // namespace qxview
