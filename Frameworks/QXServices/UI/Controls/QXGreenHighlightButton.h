#pragma once

#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"

// A button whose text turns teal under the pointer.
class QXGreenHighlightButton : public QXAbstractButton {
public:
    explicit QXGreenHighlightButton(QWidget* parent = nullptr)
        : QXAbstractButton(parent)
    {
        setMouseOverFontColor(QColor(45, 200, 194));
    }
};
