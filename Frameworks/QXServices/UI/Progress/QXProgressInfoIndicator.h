#pragma once

#include <QString>

class QWidget;

// A small badge over a view saying that work is running ("Image processing..."), which
// takes no input and does not block the view. One at a time: showing it again moves it.
class QXProgressInfoIndicator {
public:
    static void showProgressForView(QWidget* view, const QString& title);
    static void hideProgress();
    // The badge on screen, or nothing (for tests).
    static QWidget* shownIndicator();
};
