/*
 * Runs the bar that edits a gradient filter's rotation, horizontal shift and blend as numbers.
 * Each value has a label that is dragged to adjust it and a button that opens a slider; both paths
 * end in the same view-model setters with false as the second argument. reloadUI goes the other
 * way and copies the model's values to the buttons and to open sliders. The view model is looked
 * up at each use, so a handler without one does nothing.
 */
#include "Classes/Tools/Gradient/QXTopBottomTuningModeViewController.h"

#include "Classes/Tools/Gradient/QXTopBottomViewModel.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXFineTuneTextField.h"
#include "Frameworks/QXServices/UI/Controls/QXModeBar.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
// In degrees, the same range that the canvas control wraps a dragged rotation into.
const QXSliderValues kRotationValues { -180, 180, 0 };
const QXSliderValues kShiftValues { 0, 100, 50 };
// The canvas control divides blend by 200, so the top value is a relative height of 1.
const QXSliderValues kBlendValues { 0, 200, 25 };
} // namespace

QXTopBottomTuningModeViewController::QXTopBottomTuningModeViewController()
{
    setObjectName(QStringLiteral("QXTopBottomTuningModeViewController"));
    QHBoxLayout* layout = qxmodebar::styleBar(this);
    m_titleLabel = qxmodebar::titleLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    layout->addWidget(m_titleLabel);
    layout->addSpacing(qxmodebar::wideGroupSpacing());
    // Makes one label and button pair and stores both in the members passed in. It runs only
    // inside the constructor, so it may capture the layout by reference.
    const auto value = [&](const QString& name, QPointer<QXFineTuneTextField>& field, QPointer<QXButton>& button,
                           void (QXTopBottomTuningModeViewController::*action)(QWidget*)) {
        field = new QXFineTuneTextField(this);
        field->setText(QXSLocalization::localizedStringForKey(name));
        field->setToolTip(QXSLocalization::localizedStringForKey(QStringLiteral("Drag to adjust")));
        field->setStyleSheet(QStringLiteral("color: #b0b0b0;"));
        field->setCursor(Qt::SizeHorCursor);
        button = qxmodebar::textButton(this, QString(), 52);
        // The click handler outlives this call, so it takes a copy of the pointer; the action then
        // hands the button on as the popover's sender.
        QXButton* made = button;
        connect(made, &QAbstractButton::clicked, this, [this, made, action] { (this->*action)(made); });
        layout->addWidget(field);
        layout->addWidget(button);
        layout->addSpacing(10);
    };
    value(QStringLiteral("Rotation"), m_rotationLabel, m_rotationButton, &QXTopBottomTuningModeViewController::onRotation);
    value(QStringLiteral("Shift"), m_horizontalShiftLabel, m_horizontalShiftButton,
          &QXTopBottomTuningModeViewController::onHorizontalShift);
    value(QStringLiteral("Blend"), m_blendLabel, m_blendButton, &QXTopBottomTuningModeViewController::onBlend);
    layout->addStretch(1);
    m_doneButton = qxmodebar::textButton(this, QStringLiteral("Done"), qxmodebar::standardButtonWidth());
    m_doneButton->setObjectName(QStringLiteral("doneButton"));
    connect(m_doneButton, &QAbstractButton::clicked, this, [this] {
        if (const auto model = zevViewModel())
            model->reactionWithMark(kDoneMark);
    });
    layout->addWidget(m_doneButton);
}

QXTopBottomTuningModeViewController::~QXTopBottomTuningModeViewController()
{
    // The pointers are copied into the list first, so a close handler that clears its slot during
    // the loop doesn't disturb it.
    for (auto* popover : { m_rotationSliderPopoverController.data(), m_horizontalShiftSliderPopoverController.data(),
                           m_blendSliderPopoverController.data() })
        if (popover)
            popover->closePopover();
}

std::shared_ptr<QXTopBottomViewModel> QXTopBottomTuningModeViewController::topBottomViewModel() const
{
    return std::dynamic_pointer_cast<QXTopBottomViewModel>(viewModel());
}

void QXTopBottomTuningModeViewController::configureUI()
{
    // Each field reports its drag as a delta on the value it stands beside.
    const auto wire = [this](QXFineTuneTextField* field, double (QXTopBottomViewModel::*getter)() const, Setter setter) {
        // The getter is read at each report, so the steps add up: from a blend of 25, deltas of 2
        // and 3 ask for 27 and then 30.
        field->setChangeHandler([this, getter, setter](qint64 delta) {
            if (const auto model = topBottomViewModel())
                ((*model).*setter)(((*model).*getter)() + double(delta), false);
        });
    };
    wire(m_rotationLabel, &QXTopBottomViewModel::rotation, &QXTopBottomViewModel::setRotation);
    wire(m_horizontalShiftLabel, &QXTopBottomViewModel::horizontalShift, &QXTopBottomViewModel::setHorizontalShift);
    wire(m_blendLabel, &QXTopBottomViewModel::blend, &QXTopBottomViewModel::setBlend);
    const auto model = topBottomViewModel();
    // Upper case comes after the lookup, because the key has to match as it is written.
    m_titleLabel->setText(model ? QXSLocalization::localizedStringForKey(model->title()).toUpper() : QString());
    // The name is never squeezed by the value controls.
    m_titleLabel->setMinimumWidth(m_titleLabel->sizeHint().width());
}

void QXTopBottomTuningModeViewController::reloadUI()
{
    const auto model = topBottomViewModel();
    if (!model)
        return;
    // Rounded for display only: 12.6 shows as 13 degrees while the model keeps 12.6.
    m_rotationButton->setText(QString::asprintf("%.0f\u00B0", model->rotation()));
    m_horizontalShiftButton->setText(QString::asprintf("%.0f", model->horizontalShift()));
    m_blendButton->setText(QString::asprintf("%.0f", model->blend()));
    // Null once the popover is closed, so only an open slider is moved.
    if (m_rotationSliderPopoverController)
        m_rotationSliderPopoverController->updateSliderValue(model->rotation());
    if (m_horizontalShiftSliderPopoverController)
        m_horizontalShiftSliderPopoverController->updateSliderValue(model->horizontalShift());
    if (m_blendSliderPopoverController)
        m_blendSliderPopoverController->updateSliderValue(model->blend());
}

void QXTopBottomTuningModeViewController::openPopover(QWidget* sender, QXSliderValues values, double current,
                                                     Setter setter, QPointer<QXSingleSliderPopoverController>& slot)
{
    QPointer<QXTopBottomTuningModeViewController> self(this);
    // Points at the member itself, not at a copy, so closing empties the right slot. It's valid
    // only while this controller lives, which whileAlive checks before the handler runs.
    QPointer<QXSingleSliderPopoverController>* where = &slot;
    slot = KRCommon::createAndPresentSingleSliderPopover(sender, values, current,
        whileAlive(self,
            [setter](auto* self, double value) {
                if (const auto model = self->topBottomViewModel())
                    ((*model).*setter)(value, false);
            }),
        whileAlive(self, [where](auto*) { where->clear(); }));
}

void QXTopBottomTuningModeViewController::onRotation(QWidget* sender)
{
    const auto model = topBottomViewModel();
    // The slider starts from the value at the time of the click; with no model no popover opens.
    if (model)
        openPopover(sender, kRotationValues, model->rotation(), &QXTopBottomViewModel::setRotation,
                    m_rotationSliderPopoverController);
}

void QXTopBottomTuningModeViewController::onHorizontalShift(QWidget* sender)
{
    const auto model = topBottomViewModel();
    // Opens on the horizontal shift; the vertical one has no control on this bar.
    if (model)
        openPopover(sender, kShiftValues, model->horizontalShift(), &QXTopBottomViewModel::setHorizontalShift,
                    m_horizontalShiftSliderPopoverController);
}

void QXTopBottomTuningModeViewController::onBlend(QWidget* sender)
{
    const auto model = topBottomViewModel();
    if (model)
        openPopover(sender, kBlendValues, model->blend(), &QXTopBottomViewModel::setBlend,
                    m_blendSliderPopoverController);
}
