/*
 * Declares an effect panel whose controls are placed by hand: hasRowList() returns false, and
 * three containers and one button hold the parts, all null until something assigns them. The
 * notification observer is a plain member, so it is destroyed together with the panel.
 */
#pragma once

#include "Classes/Panels/Effects/Special/QXCustomEffectViewController.h"
#include "Platform/QXNotificationObserver.h"

class QXContainer;

// The photo filter panel: Amount, Hue and Saturation controls and the Preserve Luminosity
// switch (on for any positive value; writes 10 or 0).
class QXPhotoFilterViewController : public QXCustomEffectViewController {
public:
    static inline const QString kPreserveLuminosity = QStringLiteral("PreserveLuminosity");

    explicit QXPhotoFilterViewController(QWidget* parent = nullptr);

    // The height is 3 * 38 + 30 = 144: three rows of 38 and 30 more for what is not a row.
    QSizeF preferredContentSize() const override { return { 0, 3 * 38 + 30 }; }
    void configureEffectItems() override;
    void configureView();
    void configureLuminocityButton();
    void preserveLuminocityAction();
    QXAbstractButton* preserveLuminocityButton() const { return m_preserveLuminocityButton; }

protected:
    bool hasRowList() const override { return false; }
    void viewDidLoad() override;

private:
    QXContainer* m_amountContainer = nullptr;
    QXContainer* m_hueContainer = nullptr;
    QXContainer* m_saturationContainer = nullptr;
    QXAbstractButton* m_preserveLuminocityButton = nullptr;
    QXNotificationObserver m_luminosityObserver;
};
