#pragma once

#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"

// The application's standard button: its text sits 2 points lower than the framework's.
class QXButton : public QXAbstractButton {
public:
    explicit QXButton(QWidget* parent = nullptr)
        : QXAbstractButton(parent)
    {
        setTextOffset(QPointF(0, 2));
    }
};
