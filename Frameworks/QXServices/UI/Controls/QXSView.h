#pragma once

#include "Frameworks/QXServices/UI/Controls/QXAbstractBackgroundView.h"

// The framework's ordinary view: a background view, nothing more.
class QXSView : public QXAbstractBackgroundView {
public:
    using QXAbstractBackgroundView::QXAbstractBackgroundView;
};
