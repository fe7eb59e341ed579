#pragma once

#include "Frameworks/QXServices/UI/Base/QXBundleViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractBackgroundView.h"

#include <QLabel>
#include <QPointer>
#include <QSizeF>

// The title row of an effect panel: the effect's or a group's name.
class QXEffectHeaderViewController : public QXBundleViewController {
public:
    static inline const QString kTextColorKey = QStringLiteral("QXEffectHeaderViewControllerTextColorKey");

    explicit QXEffectHeaderViewController(QWidget* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QLabel* lblName() const { return m_lblName.data(); }
    QSizeF preferredContentSize() const { return { 0, 18 }; }

private:
    QString m_name;
    QPointer<QLabel> m_lblName;
};

// The thin rule above an effect's ungrouped parameters.
class QXParamHeaderViewController : public QXBundleViewController {
public:
    static inline const QString kColorKey = QStringLiteral("QXParamHeaderViewControllerColorKey");

    explicit QXParamHeaderViewController(QWidget* parent = nullptr);
    QSizeF preferredContentSize() const { return { 0, 1 }; }
};

// The gap between two effects or two parameter groups, with a line of settable colour and height.
class QXEffectSeparatorViewController : public QXBundleViewController {
public:
    static inline const QString kColorKey = QStringLiteral("QXEffectSeparatorViewControllerColorKey");

    explicit QXEffectSeparatorViewController(QWidget* parent = nullptr);

    QXAbstractBackgroundView* separatorColorView() const { return m_separatorColorView.data(); }
    QColor separatorColor() const;
    void setSeparatorColor(const QColor& color);
    double separatorHeight() const;
    void setSeparatorHeight(double height);
    QSizeF preferredContentSize() const { return { 0, 9 }; }

private:
    QPointer<QXAbstractBackgroundView> m_separatorColorView;
};
