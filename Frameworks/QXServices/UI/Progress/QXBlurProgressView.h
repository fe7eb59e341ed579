#pragma once

#include "Frameworks/QXServices/UI/Controls/QXAbstractBackgroundView.h"

#include <functional>

// The canvas's companion when it leaves the transform tool: it shows nothing
// and lets every click through; callers only rely on the completion.
class QXBlurProgressView : public QXAbstractBackgroundView {
public:
    explicit QXBlurProgressView(QWidget* parent = nullptr)
        : QXAbstractBackgroundView(parent)
    {
        setPassesClicksThrough(true);
    }

    void showWithContentsOfView(QWidget*, const std::function<void()>& completion)
    {
        if (completion)
            completion();
    }
    void hideView() { hide(); }
};
