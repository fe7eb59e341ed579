#pragma once

#include <QWidget>

// The second cursor: a small frameless, translucent window above every other, which
// never takes input or focus.
class EchopinWindow : public QWidget {
public:
    static constexpr int Side = 20;
    EchopinWindow();

protected:
    void paintEvent(QPaintEvent* event) override;
};
