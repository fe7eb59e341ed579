#pragma once

#include <QObject>

class QWidget;
class QXLayerViewModel;

// Tracks the pointer over a row for its view model (`isOverLayerStateView`), from the row's own
// enter and leave events, so the row's clicks stay the row's.
class QXLayerStateView : public QObject {
public:
    explicit QXLayerStateView(QWidget* tracked);

    QXLayerViewModel* layerViewModel() const { return m_model; }
    void setLayerViewModel(QXLayerViewModel* model);
    // Sets the flag to whether the pointer is over the tracked view now.
    void updateTrackingAreas();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_tracked;
    QXLayerViewModel* m_model = nullptr;
};
