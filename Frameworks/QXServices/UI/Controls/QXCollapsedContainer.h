#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QGraphicsOpacityEffect;

// A section of a side panel that slides closed (histogram, image information,
// layer list). Expanded it is as tall as its content plus the separator below;
// collapsed it takes no height at all. An animated close slides the content
// up and fades it, and only when the slide has finished does the container
// give up its height (unless it was reopened meanwhile).
class QXCollapsedContainer : public QWidget {
public:
    explicit QXCollapsedContainer(QWidget* parent = nullptr);

    void addContentView(QWidget* view) { addContentView(view, 0); }
    void addContentView(QWidget* view, double separatorHeight);
    QWidget* contentView() const { return m_content; }
    double separatorHeight() const { return m_separatorHeight; }

    // The section's own open state ("visible" in the panels' terms; QWidget's
    // visibility stays untouched so layouts keep working).
    bool isExpanded() const { return m_visible; }
    void setExpanded(bool expanded) { setExpanded(expanded, false); }
    void setExpanded(bool expanded, bool animated);

    // The collapsed layout is in force: no height, content out of view.
    bool isCollapsingConstraintActive() const { return m_collapsedLayout; }
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }
    double contentAlpha() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    double contentHeight() const;
    void applyReveal(double reveal);
    void applyFinalLayout();

    QPointer<QWidget> m_content;
    QGraphicsOpacityEffect* m_opacity = nullptr;
    double m_separatorHeight = 0;
    bool m_visible = false;
    bool m_collapsedLayout = true;
    bool m_animatedChange = false;
    double m_reveal = 0; // 0 collapsed … 1 expanded
    QVariantAnimation m_animation;
};
