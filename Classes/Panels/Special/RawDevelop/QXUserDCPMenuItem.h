#pragma once

#include "Frameworks/QXServices/UI/Common/QXASuperMenuItem.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuItemSettingsApplicationStyle.h"

#include <QPointer>
#include <QVariantMap>

class QXAbstractButton;
class QXUserDCPMenuItem;

class QXUserDCPMenuItemDelegate {
public:
    virtual ~QXUserDCPMenuItemDelegate() = default;
    virtual void userDCPMenuItemDeleteDCP(QXUserDCPMenuItem& item, const QVariantMap& dcpInfo) = 0;
};

// The menu entry of a profile the user loaded: its label (at most 30 characters, then "...")
// and a delete button that shows while the pointer is over the entry. The entry is its own
// row: a click on it chooses it, a click on the button asks the delegate to delete it.
class QXUserDCPMenuItem : public QXASuperMenuItem {
public:
    static constexpr int kMaxLabelLength = 30;

    explicit QXUserDCPMenuItem(const QString& title, Action action = {});

    QString label() const { return m_label; }
    void configureWithLabel(const QString& title, Action action);
    // The label of a title: the title itself up to 30 characters, else 30 and "...".
    static QString labelForTitle(const QString& title);

    void setDelegate(QXUserDCPMenuItemDelegate* delegate) { m_delegate = delegate; }
    QVariantMap dcpInfo() const { return representedObject().toMap(); }
    void itemEntered(bool entered);
    void deleteAction();
    // The delete button of the row shown now (null while the menu is not showing).
    QXAbstractButton* deleteButton() const { return m_deleteButton.data(); }

    QWidget* createView(QWidget* parent) override;

private:
    QString m_label;
    QXUserDCPMenuItemDelegate* m_delegate = nullptr;
    QPointer<QXAbstractButton> m_deleteButton;
};
