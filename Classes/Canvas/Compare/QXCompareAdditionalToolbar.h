#pragma once

#include "Frameworks/QXServices/UI/Base/QXBundleViewController.h"

#include <QPointer>

class QXButton;
class QXCompareAdditionalToolbarDelegate;

// A toolbar of two mutually exclusive split styles for the compare view: the curtain (one image,
// a line between before and after) and the vertical mode. The chosen button is pushed and
// disabled, so one style is always chosen; showing the toolbar tells the delegate the current one.
class QXCompareAdditionalToolbar : public QXBundleViewController {
public:
    explicit QXCompareAdditionalToolbar(QWidget* parent = nullptr);

    QXCompareAdditionalToolbarDelegate* delegate() const { return m_delegate; }
    void setDelegate(QXCompareAdditionalToolbarDelegate* delegate) { m_delegate = delegate; }
    QXButton* curtainButton() const { return m_curtainButton; }
    QXButton* verticalModeButton() const { return m_verticalModeButton; }

    // The curtain unless only the vertical button is pushed; the delegate hears which.
    void update();
    void showCurtainSender(QXButton* sender);
    void showVerticalModeSender(QXButton* sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // `sender` chosen (disabled), `other` released and enabled; answers the sender's pushed state.
    static bool choose(QXButton* sender, QXButton* other);

    QXCompareAdditionalToolbarDelegate* m_delegate = nullptr;
    QPointer<QXButton> m_curtainButton;
    QPointer<QXButton> m_verticalModeButton;
};
