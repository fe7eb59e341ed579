#pragma once

#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"

#include <QPointer>

class QXButton;

// A menu row holding one export button: the button runs whatever action the item holds when it
// is pressed, so setting the item's action sets the button's too.
class QXExportToImageItem : public QXAppStyleMenuItem {
public:
    using QXAppStyleMenuItem::QXAppStyleMenuItem;

    QWidget* createView(QWidget* parent) override;
    QXButton* exportButton() const { return m_exportButton; }

private:
    QPointer<QXButton> m_exportButton;
};
