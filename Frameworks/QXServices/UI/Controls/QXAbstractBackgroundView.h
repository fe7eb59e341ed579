#pragma once

#include <QColor>
#include <QWidget>

// A plain view with an optional background fill. With user interaction off it
// takes every click over it for itself (nothing behind or inside reacts);
// with clicks passing through, it is invisible to the mouse.
class QXAbstractBackgroundView : public QWidget {
public:
    explicit QXAbstractBackgroundView(QWidget* parent = nullptr);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

    bool userInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled);
    // Marks `widget` as painting every pixel of its rectangle on each paint (Qt's
    // WA_OpaquePaintEvent, which it also sets): a background view beneath it leaves that
    // rectangle to it. Only marked widgets are trusted; other widgets that claim to be opaque
    // may leave corners unpainted.
    static void markPaintsEveryPixel(QWidget* widget);
    bool passesClicksThrough() const { return testAttribute(Qt::WA_TransparentForMouseEvents); }
    void setPassesClicksThrough(bool on) { setAttribute(Qt::WA_TransparentForMouseEvents, on); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void filterChildren(QObject* root, bool install);
    // Takes from `region` (this view's coordinates) what marked widgets stacked above it cover.
    void subtractOpaqueWidgetsAbove(QRegion& region) const;

    QColor m_backgroundColor;
    double m_cornerRadius = 0;
    bool m_userInteractionEnabled = true;
};
