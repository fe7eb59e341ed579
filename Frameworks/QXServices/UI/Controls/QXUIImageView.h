/*
 * Shows a centred pixmap and settles two things for its surroundings: whether layouts get the
 * picture's size as the size hint, and whether mouse events stop here or pass through.
 */
#pragma once

#include <QLabel>
#include <QMouseEvent>

#include <optional>

// An image that may size its view to itself and that swallows clicks unless
// told to let them through to the views behind.
class QXUIImageView : public QLabel {
public:
    explicit QXUIImageView(QWidget* parent = nullptr)
        : QLabel(parent)
    {
        setAlignment(Qt::AlignCenter);
    }

    bool imageResizesView() const { return m_resizes; }
    void setImageResizesView(bool on)
    {
        if (on == m_resizes)
            return;
        m_resizes = on;
        updateGeometry();
    }
    // The widget attribute is the only store for this setting; while it is on, Qt sends mouse
    // events past this view, so the handlers below do not run.
    bool passesTouchesThrough() const { return testAttribute(Qt::WA_TransparentForMouseEvents); }
    void setPassesTouchesThrough(bool on) { setAttribute(Qt::WA_TransparentForMouseEvents, on); }
    void setImage(const QPixmap& image)
    {
        setPixmap(image);
        updateGeometry();
    }

    QSize sizeHint() const override
    {
        // The logical size: 200 x 100 pixels at a device pixel ratio of 2 give 100 x 50.
        if (m_resizes)
            return pixmap().deviceIndependentSize().toSize();
        return QLabel::sizeHint();
    }

protected:
    // An ignored mouse event would go on to the parent widget; accepting it ends it here.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }

private:
    bool m_resizes = false;
};
