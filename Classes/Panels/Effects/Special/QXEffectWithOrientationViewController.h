#pragma once

#include "Classes/Panels/Effects/Special/QXCustomEffectViewController.h"

#include <QPointer>

class QXAbstractButton;

// A custom panel with a button that shows the orientation control on the canvas; that
// button is enabled only in the hand and brush modes and while the effect's layer is
// active or below the active layer.
class QXEffectWithOrientationViewController : public QXCustomEffectViewController {
public:
    explicit QXEffectWithOrientationViewController(QWidget* parent = nullptr);

    QXAbstractButton* showOrientationViewButton() const { return m_showOrientationViewButton.data(); }
    void setShowOrientationViewButton(QXAbstractButton* button) { m_showOrientationViewButton = button; }

    bool isOrientationControlButtonEnabledForMode(quint64 mode) const;

private:
    QPointer<QXAbstractButton> m_showOrientationViewButton;
};
