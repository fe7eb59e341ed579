/*
 * Translates between the filter's stored gradient values and the control on the canvas.
 * setViewModel wraps the filter model in a new view model, reloadUI writes its values to the
 * control, and the callback set in configureUI brings a drag back through controlDidChange. The
 * two directions mirror each other, so a change to a scale, a sign or the orientation step in one
 * has to be made in the other.
 */
#include "Classes/Tools/Gradient/QXTopBottomControlViewController.h"

#include "Classes/Canvas/Tools/QXGradientValues.h"
#include "Classes/Tools/Gradient/QXAdjustableGradientControlView.h"
#include "Classes/Tools/Gradient/QXTopBottomViewModel.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <cmath>
#include <numbers>

QXTopBottomControlViewController::QXTopBottomControlViewController()
{
    setObjectName(QStringLiteral("QXTopBottomControlViewController"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_controlView = new QXAdjustableGradientControlView(this);
}

QWidget* QXTopBottomControlViewController::controlView()
{
    return m_controlView;
}

std::shared_ptr<QXTopBottomViewModel> QXTopBottomControlViewController::topBottomViewModel() const
{
    return std::dynamic_pointer_cast<QXTopBottomViewModel>(viewModel());
}

QXActiveFilterModel* QXTopBottomControlViewController::activeFilterModel() const
{
    const auto model = topBottomViewModel();
    return model ? model->activeFilterModel() : nullptr;
}

void QXTopBottomControlViewController::setViewModel(QXActiveFilterModel* model, QXUIReactionProtocol*,
                                                    QXImageOrientationModel* orientation)
{
    // The control sends no marks: it only writes the filter's parameters.
    auto viewModel = std::make_shared<QXTopBottomViewModel>();
    viewModel->setImageOrientationModel(orientation);
    viewModel->setActiveFilterModel(model);
    setViewModel(viewModel);
    if (isViewLoaded())
        reloadUI();
}

void QXTopBottomControlViewController::configureUI()
{
    m_controlView->turnToDragState();
    // The weak pointer keeps the callback from reaching a controller that has been destroyed.
    QPointer<QXTopBottomControlViewController> self(this);
    m_controlView->setCallback(
        whileAlive(self, [](auto* self, quint64, bool, double tilt, double height, double x, double y) {
            self->controlDidChange(tilt, height, x, y);
        }));
}

void QXTopBottomControlViewController::reloadUI()
{
    const auto model = topBottomViewModel();
    if (!model || !m_controlView)
        return;
    // Stored shifts are percentages, with the vertical one counted the other way: a vertical shift
    // of 30 gives v = 1 - 0.3 = 0.7, and a rotation of 90 gives t = -pi/2.
    const double h = model->horizontalShift() / 100, v = 1 - model->verticalShift() / 100;
    const double t = -model->rotation() * std::numbers::pi / 180;
    const QXGradientValues control = ConvertGradientValuesToControl(model->orientation(), { t, h, v });
    m_controlView->setRelativeOrigin(QPointF(control.x, control.y));
    m_controlView->setTilt(control.angle);
    // A blend of 50 is a relative height of 0.25, and 0.25 * 200 gives 50 back in
    // controlDidChange.
    m_controlView->setRelativeHeight(model->blend() / 200);
}

void QXTopBottomControlViewController::controlDidChange(double tilt, double relativeHeight, double x, double y)
{
    const auto model = topBottomViewModel();
    if (!model)
        return;
    const QXGradientValues stored = ConvertGradientValues(model->orientation(), { tilt, x, y });
    double rotation = -stored.angle * 180 / std::numbers::pi;
    // Brings the angle back into -180 to 180 with one full turn: 200 becomes -160. That is enough
    // for results between -540 and 540.
    if (rotation > 180)
        rotation -= 360;
    else if (rotation < -180)
        rotation += 360;
    model->setRotation(rotation);
    model->setHorizontalShift(stored.x * 100);
    model->setVerticalShift((1 - stored.y) * 100);
    model->setBlend(relativeHeight * 200);
}

void QXTopBottomControlViewController::resizeEvent(QResizeEvent* event)
{
    QXZevAbstractViewController::resizeEvent(event);
    m_controlView->setGeometry(rect());
}

void QXTopBottomControlViewController::showEvent(QShowEvent* event)
{
    // The canvas takes only the control view away when the mode ends; it comes back with us.
    m_controlView->show();
    m_controlView->setGeometry(rect());
    QXZevAbstractViewController::showEvent(event);
}
