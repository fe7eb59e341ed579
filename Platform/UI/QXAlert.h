#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QStringList>

#include <functional>

// An alert shown as a sheet on its window: window-modal, so the rest of the
// application keeps working, and the answer arrives in a completion block.
class QXAlert {
public:
    // The first button is the default one. The completion gets the index of the pressed
    // button (the last button, taken as Cancel, when the box is dismissed with Escape).
    static QMessageBox* beginSheetModalForWindow(QWidget* window, const QString& messageText,
        const QString& informativeText, const QStringList& buttons,
        std::function<void(int buttonIndex)> completion = {}, QMessageBox::Icon icon = QMessageBox::Warning);
};
