#pragma once

#include "Classes/Canvas/Tools/QXTopBottomControlProtocol.h"
#include "Classes/Tools/Gradient/QXAdjustableGradientControlView.h"
#include "Frameworks/QXServices/UI/Base/QXZevAbstractViewController.h"

#include <QPointer>

class QXTopBottomViewModel;

// The on-canvas control of modes 1002 and 1005: a gradient band over the visible image that
// shows the filter's orientation and writes it back when dragged, turned or stretched. One per
// canvas, reused; the control view fills it and is shown again with it on the next entry.
class QXTopBottomControlViewController : public QXZevAbstractViewController, public QXTopBottomControlProtocol {
public:
    QXTopBottomControlViewController();

    QWidget* view() override { return this; }
    QWidget* controlView() override;
    QXAdjustableGradientControlView* gradientControlView() const { return m_controlView; }
    QXActiveFilterModel* activeFilterModel() const override;
    void setViewModel(QXActiveFilterModel* model, QXUIReactionProtocol* reaction,
                      QXImageOrientationModel* orientation) override;
    using QXZevAbstractViewController::setViewModel;
    std::shared_ptr<QXTopBottomViewModel> topBottomViewModel() const;

    // What the control reports: tilt (radians), relative height and origin, y-up.
    void controlDidChange(double tilt, double relativeHeight, double x, double y);

protected:
    void configureUI() override;
    void reloadUI() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QXAdjustableGradientControlView> m_controlView;
};
