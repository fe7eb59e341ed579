#pragma once

#include "Frameworks/QXServices/UI/Controls/QXAbstractBackgroundView.h"

// A background view over which the pointer is always the arrow, whatever the views behind want.
class QXArrowBackgroundView : public QXAbstractBackgroundView {
public:
    explicit QXArrowBackgroundView(QWidget* parent = nullptr)
        : QXAbstractBackgroundView(parent)
    {
        setCursor(Qt::ArrowCursor);
    }
};
