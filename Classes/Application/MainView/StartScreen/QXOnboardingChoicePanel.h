#pragma once

#include <QColor>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "Frameworks/QXServices/UI/Controls/QXCATextLabel.h"

// One choice of the onboarding card: a picture and a caption button on a
// panel that grows a little and lights up while the pointer is over it.
class QXOnboardingChoicePanel : public QWidget {
public:
    static constexpr double kHoverScale = 1.03;
    static constexpr int kHoverDurationMs = 100;
    static inline const QColor kPanelColor = QColor(40, 40, 54);
    static inline const QColor kPanelHoverColor = QColor(66, 65, 104);
    static inline const QColor kCaptionColor = QColor(71, 88, 129);
    static inline const QColor kCaptionHoverColor = QColor(40, 139, 131);

    QXOnboardingChoicePanel(const QString& caption, int level, QWidget* parent = nullptr);

    // Animates towards the hovered look (or back) in 0.1 s, from wherever it is now.
    void setHover(bool hover);
    bool isHovered() const { return m_hover; }
    double scale() const { return m_scale; }
    QColor backgroundColor() const { return m_background; }
    QXCATextLabel* captionButton() const { return m_caption; }
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply(double progress);

    int m_level;
    bool m_hover = false;
    double m_scale = 1.0;
    QColor m_background = kPanelColor;
    QColor m_captionBackground = kCaptionColor;
    // Where the running animation started from (the look on screen at that moment).
    double m_fromScale = 1.0;
    QColor m_fromBackground = kPanelColor, m_fromCaption = kCaptionColor;
    QPointer<QXCATextLabel> m_caption;
    QVariantAnimation m_animation;
};
