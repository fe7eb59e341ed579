/*
 * Turns Qt's enter, leave and press events into two optional callbacks, so an owner can react to
 * the pointer without subclassing.
 */
#pragma once

#include <QWidget>

#include <functional>

// A region that reports the pointer entering (true) and leaving (false) and a click.
class QXTrackingView : public QWidget {
public:
    explicit QXTrackingView(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_Hover);
    }

    std::function<void(bool inside)> updateCallback;
    std::function<void()> selectedCallback;

protected:
    void enterEvent(QEnterEvent*) override
    {
        setCursor(Qt::ArrowCursor);
        if (updateCallback)
            updateCallback(true);
    }
    void leaveEvent(QEvent*) override
    {
        if (updateCallback)
            updateCallback(false);
    }
    void mousePressEvent(QMouseEvent*) override
    {
        // Runs on the press, not the release, and for any mouse button. A double click reports
        // twice, since QWidget's default double-click handler calls this one.
        if (selectedCallback)
            selectedCallback();
    }
};
