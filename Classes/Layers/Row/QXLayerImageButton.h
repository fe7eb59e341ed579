/*
 * Keeps two image names for a borderless button and looks the right picture up again whenever the
 * names change or the pointer enters or leaves, then tells an optional listener.
 */
#pragma once

#include "Classes/Layers/QXLayerPictograms.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"

#include <functional>

// A row button drawn from a pair of named images: the normal one and the one under the pointer.
class QXLayerImageButton : public QXButton {
public:
    explicit QXLayerImageButton(QWidget* parent = nullptr)
        : QXButton(parent)
    {
        setBordered(false);
        // A click must not take the keyboard focus away from a field that is being edited.
        setFocusPolicy(Qt::NoFocus);
    }

    void setImageNames(const QString& normal, const QString& over)
    {
        m_normal = normal;
        m_over = over;
        refresh();
    }
    std::function<void(bool over)> hoverChanged;

protected:
    void enterEvent(QEnterEvent* event) override
    {
        QXButton::enterEvent(event);
        refresh();
        if (hoverChanged)
            hoverChanged(true);
    }
    void leaveEvent(QEvent* event) override
    {
        QXButton::leaveEvent(event);
        refresh();
        if (hoverChanged)
            hoverChanged(false);
    }

private:
    void refresh()
    {
        // Without a hover name the normal picture stays under the pointer too.
        const QString& name = isMouseOver() && !m_over.isEmpty() ? m_over : m_normal;
        setImage(qxlayers::pictogram(name));
    }

    QString m_normal, m_over;
};
