#pragma once

#include "Classes/Panels/Effects/Params/QXParamViewController.h"

#include <QPointer>

#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXLocalizedTextField.h"

// A check box over a switch-like parameter: on writes the discrete-values multiplier
// (10), off writes 0, and any value above 0 reads as on. Made only when the catalogue
// names it as the parameter's control.
class QXALCParameterViewController : public QXParamViewController {
public:
    static inline const QString kClassName = QStringLiteral("QXALCParameterViewController");

    explicit QXALCParameterViewController(
        std::shared_ptr<QXIPParameter> parameter, QWidget* parent = nullptr);

    QXButton* ALCCheck() const { return m_check.data(); }
    QXLocalizedTextField* textFieldName() const { return m_textFieldName.data(); }

    void onALCCheck(QXButton* sender);
    void validateALCCheck();

    // The host sizes the row from the view.
    QSizeF preferredContentSize() const override { return { 0, 0 }; }

protected:
    void viewDidLoad() override;
    void parameterDidChange() override;
    void parameterValueDidChange(const QXNotification&) override { validateALCCheck(); }

private:
    QPointer<QXButton> m_check;
    QPointer<QXLocalizedTextField> m_textFieldName;
};
