#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <functional>

// A panel background: a colour, or a tiled pattern image, with an optional
// picture scaled by `contentMode` (1 fit, 2 fill, else stretch), an optional
// dark fade over the picture and an optional selection frame. A Ctrl-click
// (the Control key of the original, here Meta) counts as a right click.
class QXBackgroundView : public QWidget {
public:
    explicit QXBackgroundView(QWidget* parent = nullptr);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color)
    {
        m_backgroundColor = color;
        update();
    }
    QPixmap backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const QPixmap& image);
    void setBackgroundImageName(const QString& name) { m_backgroundImageName = name; }
    void setPatternImageName(const QString& name);
    void setDrawsSelectionFrame(bool on)
    {
        m_selectionFrame = on;
        update();
    }
    void setApplyGradient(bool on)
    {
        m_gradient = on;
        update();
    }
    void setDrawPatternToImage(bool on)
    {
        m_patternToImage = on;
        update();
    }
    qint32 contentMode() const { return m_contentMode; }
    void setContentMode(qint32 mode);
    void setContentModeObserver(std::function<void(qint32)> observer)
    {
        m_contentModeObserver = std::move(observer);
    }

    // Where the picture is drawn for the current bounds.
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor m_backgroundColor;
    QPixmap m_backgroundImage;
    QString m_backgroundImageName, m_patternImageName;
    bool m_selectionFrame = false, m_gradient = false, m_patternToImage = false;
    qint32 m_contentMode = 0;
    std::function<void(qint32)> m_contentModeObserver;
};
