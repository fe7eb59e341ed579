#pragma once

#include <QWidget>

// The root of the application's view controllers. A controller is its own view
// here: the layout the original loaded from an interface file is built in code
// by each subclass.
class QXBundleViewController : public QWidget {
public:
    explicit QXBundleViewController(QWidget* parent = nullptr)
        : QWidget(parent)
    { }

    QWidget* view() { return this; }
};
