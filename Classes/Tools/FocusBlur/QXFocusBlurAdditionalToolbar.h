#pragma once

#include "Frameworks/QXServices/UI/Base/QXBundleViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"

#include <QPointer>

class QXFocusBlurAdditionalToolbarDelegate;

// The small strip over the canvas while a focus area is asked for: the focus-area button shows
// or hides the ellipse, Apply ends the request. Showing the strip pushes the focus-area button,
// hiding it releases it, so the ellipse goes with the strip.
class QXFocusBlurAdditionalToolbar : public QXBundleViewController {
public:
    explicit QXFocusBlurAdditionalToolbar(QWidget* parent = nullptr);

    QXFocusBlurAdditionalToolbarDelegate* delegate() const { return m_delegate; }
    void setDelegate(QXFocusBlurAdditionalToolbarDelegate* delegate) { m_delegate = delegate; }
    QXButton* focusAreaButton() const { return m_focusAreaButton; }
    QXButton* applyButton() const { return m_applyButton; }

    void simulateFocusAreaButtonPushed(bool pushed);
    void focusButtonDidClick();
    void applyButtonDidClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QXFocusBlurAdditionalToolbarDelegate* m_delegate = nullptr;
    QPointer<QXButton> m_focusAreaButton;
    QPointer<QXButton> m_applyButton;
};
