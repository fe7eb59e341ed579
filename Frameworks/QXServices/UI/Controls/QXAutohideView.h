#pragma once

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

// A view that fades out over the last 3 points as its width drops below what
// it needs (`widthToHide`, at most its natural width), e.g. a label in a
// narrowing bar.
class QXAutohideView : public QWidget {
public:
    explicit QXAutohideView(QWidget* parent = nullptr)
        : QWidget(parent)
        , m_opacity(new QGraphicsOpacityEffect(this))
    {
        m_opacity->setOpacity(1);
        setGraphicsEffect(m_opacity);
    }

    double widthToHide() const
    {
        return std::min(m_widthToHide, double(sizeHint().width() > 0 ? sizeHint().width() : m_widthToHide));
    }
    void setWidthToHide(double width)
    {
        m_widthToHide = width;
        validateVisibility();
    }
    double alpha() const { return m_opacity->opacity(); }
    // The alpha asked for at the last check (may lie below 0 when far too narrow).
    double requestedAlpha() const { return m_requested; }

    void validateVisibility()
    {
        const double w = width(), l = widthToHide();
        if (l > w) {
            m_requested = (3 - std::abs(w - l)) / 3;
            m_opacity->setOpacity(std::clamp(m_requested, 0.0, 1.0));
        } else {
            m_requested = 1;
            m_opacity->setOpacity(1);
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        validateVisibility();
    }

private:
    QGraphicsOpacityEffect* m_opacity;
    double m_widthToHide = 0;
    double m_requested = 1;
};
