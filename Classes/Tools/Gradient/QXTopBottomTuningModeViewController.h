/*
 * Declares a widget that edits three of the four values held by a QXTopBottomViewModel; the
 * vertical shift has no control here. Each value has the same set of parts: a button, a fine-tune
 * field, a handler and a slot for its slider popover. The popover helper takes the slider values,
 * the current value and the view model setter to use, so what differs between the three is passed
 * in as arguments.
 */
#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXZevAbstractViewController.h"
#include "Frameworks/QXServices/UI/Common/QXSingleSliderPopoverController.h"
#include "Frameworks/QXServices/UI/Common/QXSliderValues.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXFineTuneTextField.h"

#include <QLabel>
#include <QPointer>

class QXTopBottomViewModel;

// The option bar of modes 1002 and 1005: the filter's name and its rotation, horizontal shift and
// blend, each a button that opens a slider popover and a field dragged sideways to nudge it.
// Done ends the mode (mark 196, which acts as Enter there).
class QXTopBottomTuningModeViewController : public QXZevAbstractViewController, public QXContainerProtocol {
public:
    static constexpr qint64 kDoneMark = 196;

    QXTopBottomTuningModeViewController();
    ~QXTopBottomTuningModeViewController() override;

    // The controller is itself the widget, so view and contentView are one object with one
    // lifetime.
    QWidget* view() override { return this; }
    QWidget* contentView() { return this; }
    std::shared_ptr<QXTopBottomViewModel> topBottomViewModel() const;

    void onRotation(QWidget* sender);
    void onHorizontalShift(QWidget* sender);
    void onBlend(QWidget* sender);

    QLabel* titleLabel() const { return m_titleLabel; }
    QXButton* rotationButton() const { return m_rotationButton; }
    QXButton* horizontalShiftButton() const { return m_horizontalShiftButton; }
    QXButton* blendButton() const { return m_blendButton; }
    QXFineTuneTextField* rotationLabel() const { return m_rotationLabel; }
    QXFineTuneTextField* horizontalShiftLabel() const { return m_horizontalShiftLabel; }
    QXFineTuneTextField* blendLabel() const { return m_blendLabel; }
    QXSingleSliderPopoverController* rotationSliderPopoverController() const { return m_rotationSliderPopoverController; }
    QXSingleSliderPopoverController* horizontalShiftSliderPopoverController() const
    {
        return m_horizontalShiftSliderPopoverController;
    }
    QXSingleSliderPopoverController* blendSliderPopoverController() const { return m_blendSliderPopoverController; }

protected:
    void configureUI() override;
    void reloadUI() override;

private:
    using Setter = void (QXTopBottomViewModel::*)(double, bool);
    // The setter's bool is the view model's silent flag: false also writes the value into the
    // effect, true just stores it. The slot is a reference, so the member the caller passes can be
    // replaced.
    void openPopover(QWidget* sender, QXSliderValues values, double current, Setter setter,
                     QPointer<QXSingleSliderPopoverController>& slot);

    // QPointer clears itself when its object is deleted, so the getters return null, not a
    // dangling pointer, once a child is gone.
    QPointer<QLabel> m_titleLabel;
    QPointer<QXButton> m_rotationButton, m_horizontalShiftButton, m_blendButton, m_doneButton;
    QPointer<QXFineTuneTextField> m_rotationLabel, m_horizontalShiftLabel, m_blendLabel;
    QPointer<QXSingleSliderPopoverController> m_rotationSliderPopoverController;
    QPointer<QXSingleSliderPopoverController> m_horizontalShiftSliderPopoverController;
    QPointer<QXSingleSliderPopoverController> m_blendSliderPopoverController;
};
