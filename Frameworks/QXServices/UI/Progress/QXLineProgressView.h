#pragma once

#include <QColor>
#include <QPixmap>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

// The thin progress line of the overlay with a bright flare gliding along the
// filled part. In continual mode the bar is always full and the flare makes
// one pass at a time, restarting after each; otherwise it loops for ever.
class QXLineProgressView : public QWidget {
public:
    static inline const QString kDefaultHangImageName = QStringLiteral("pregress_flare");
    static constexpr int kFlareDurationMs = 2000;
    static constexpr int kRestartDelayMs = 2000;

    explicit QXLineProgressView(QWidget* parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color)
    {
        m_backgroundColor = color;
        update();
    }
    QString hangImageName() const { return m_hangImageName; }
    void setHangImageName(const QString& name)
    {
        m_hangImageName = name;
        m_flare = QPixmap();
    }
    bool continual() const { return m_continual; }
    void setContinual(bool on) { m_continual = on; }
    bool animateOpacity() const { return m_animateOpacity; }
    void setAnimateOpacity(bool on) { m_animateOpacity = on; }

    // Restarts the flare now (on the main thread).
    void forceHangAnimation() { updateHangAnimationLayerAfterDelay(0); }
    void stopHangAnimation();

    // For tests and drawing: the flare's state.
    bool isFlareRunning() const { return m_flareAnimation.state() == QAbstractAnimation::Running; }
    bool isFlareStartPending() const { return m_delayedStart.isActive(); }
    double flareX() const { return m_flareX; }
    QRectF hangHostRect() const { return m_host; }
    // Width of the filled part for the stored progress (clamped; NaN draws empty).
    double filledWidth() const;

    QSize sizeHint() const override { return QSize(240, 3); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateHangAnimationLayerAfterDelay(int delayMs);
    void startHangAnimation();
    QPixmap flareImage();

    double m_progress = 0;
    QColor m_color;
    QColor m_backgroundColor { Qt::black };
    QString m_hangImageName = kDefaultHangImageName;
    bool m_continual = false;
    bool m_animateOpacity = false;
    bool m_shouldBeStopped = false;
    QRectF m_host;
    double m_flareX = 0;
    double m_flareOpacity = 1;
    bool m_flareVisible = false;
    QPixmap m_flare;
    QVariantAnimation m_flareAnimation;
    QVariantAnimation m_opacityAnimation;
    QTimer m_delayedStart;
};
