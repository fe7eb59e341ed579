#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "Frameworks/QXServices/UI/Controls/QXSView.h"

// The framework's document window. A pattern picture fills the band across its top (behind
// the top bar); while a window-modal sheet or dialog blocks the window, a dimming background
// covers it, below the band when the height correction is on, else the whole window; and it
// switches itself into and out of full screen when its full-screen behaviour is on.
class QXAbstractDimmWindow : public QWidget {
public:
    static constexpr double kDimmingAlpha = 0.45;

    explicit QXAbstractDimmWindow(QWidget* parent = nullptr);

    // A picture of the resources ("<name>.png"); a missing one draws nothing.
    QString patternImageName() const { return m_patternImageName; }
    void setPatternImageName(const QString& name);
    const QPixmap& patternImage() const { return m_patternImage; }
    double patternHeight() const { return m_patternHeight; }
    void setPatternHeight(double height);

    bool correctDimmBackgroundHeight() const { return m_correctDimmHeight; }
    void setCorrectDimmBackgroundHeight(bool on);
    bool isDimmed() const { return m_dimmBackground != nullptr; }
    void setDimmed(bool dimmed);
    // The covered area while dimmed (in the window's coordinates).
    QRect dimmBackgroundRect() const;

    bool fullScreenBehaviour() const { return m_fullScreenBehaviour; }
    void setFullScreenBehaviour(bool on) { m_fullScreenBehaviour = on; }
    // Into full screen, or back to the normal frame; nothing while the behaviour is off.
    void toggleFullScreen();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_patternImageName;
    QPixmap m_patternImage;
    double m_patternHeight = 38;
    bool m_correctDimmHeight = true;
    bool m_fullScreenBehaviour = false;
    QPointer<QXSView> m_dimmBackground;
};
