#pragma once

#include "Classes/Panels/Effects/Params/QXParamViewController.h"

#include <QPointer>

#include <memory>

#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include <QLabel>
class QXASuperMenu;

// A titled pop-up choice over the parameter's named discrete values. Entry i stands for
// the value i × 10, whatever the parameter's discrete-values multiplier says.
class QXDiscreteParamViewController : public QXParamViewController {
public:
    explicit QXDiscreteParamViewController(
        std::shared_ptr<QXIPParameter> parameter, QWidget* parent = nullptr);
    ~QXDiscreteParamViewController() override;

    QXButton* popUp() const { return m_popUp.data(); }
    QLabel* titleField() const { return m_titleField.data(); }
    // Made on first use from the parameter's discrete values.
    QXASuperMenu& collectionMenu();

    // round(value / 10), halves away from zero.
    static qint64 indexForValue(double value);
    static double valueForIndex(qint64 index) { return double(index) * 10.0; }

    // Shows the menu from the sender; the collection button only while it is pushed.
    void onChangePopUp(QWidget* sender);
    void onCollectionButton(QXButton* sender);
    // The entry at `index` of the menu was chosen.
    void collectionSelected(qint64 index);
    // Marks the entry at `index` and shows its text; an index past the list marks none.
    void validateCollectionMenuWithIndex(qint64 index);

    QSizeF preferredContentSize() const override { return { 0, 19 }; }

protected:
    void viewDidLoad() override;
    void parameterDidChange() override;
    void parameterValueDidChange(const QXNotification&) override;

private:
    void showCurrentIndex();

    QPointer<QXButton> m_popUp;
    QPointer<QLabel> m_titleField;
    std::unique_ptr<QXASuperMenu> m_collectionMenu;
};
