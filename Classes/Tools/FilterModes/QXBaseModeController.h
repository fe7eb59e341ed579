#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXZevAbstractViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"

#include <QLabel>
#include <QPointer>


// The plain option bar of a filter's on-canvas mode: a title and Done. Done hands the Enter
// mark to the document, which ends the mode as the keyboard's Enter does.
class QXBaseModeController : public QXZevAbstractViewController, public QXContainerProtocol {
public:
    static constexpr qint64 kEnterMark = 192;

    QXBaseModeController();

    QWidget* view() override { return this; }
    QWidget* contentView() { return this; }
    QLabel* titleTextField() const { return m_titleTextField; }
    QXButton* doneButton() const { return m_doneButton; }

    void onDone();

protected:
    void configureUI() override;
    // The bar's own set-up once its controls exist (the sun-rays bar retitles itself).
    virtual void viewDidLoad() { }

private:
    QPointer<QLabel> m_titleTextField;
    QPointer<QXButton> m_doneButton;
};
