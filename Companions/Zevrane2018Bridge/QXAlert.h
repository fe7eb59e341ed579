#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;

// The launcher's only window: an alert built by hand, 450 × 140, with the icon of the
// program that started the launcher when one is found.
class QXAlert {
public:
    static constexpr int ContentWidth = 450;
    static constexpr int ContentHeight = 140;
    static constexpr int ButtonWidth = 80;
    static constexpr int Margin = 20;
    static constexpr int EmptyIconSide = 50;

    QString title;
    QString message;

    // Builds the window and runs it modally until OK.
    void run();
    // The window as run() shows it (tests look at it and press OK themselves).
    std::unique_ptr<QDialog> makeWindow();
    // The executable of the launcher's parent process; empty when it cannot be read.
    static QString appPath();

private:
    static QPixmap appIcon(const QString& path);
};
