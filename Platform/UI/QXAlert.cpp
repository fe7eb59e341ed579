/*
 * Builds a message box that opens without blocking, reports the pressed button's index once to the
 * completion and then deletes itself, so the returned pointer must not be kept past closing.
 */
#include "Platform/UI/QXAlert.h"

#include <QPushButton>

QMessageBox* QXAlert::beginSheetModalForWindow(QWidget* window, const QString& messageText,
    const QString& informativeText, const QStringList& buttons, std::function<void(int)> completion,
    QMessageBox::Icon icon)
{
    auto* box = new QMessageBox(
        icon, messageText, messageText, QMessageBox::NoButton, window ? window->window() : nullptr);
    box->setInformativeText(informativeText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Without a window there is nothing to attach to, so the alert blocks the whole application's
    // input instead.
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QList<QAbstractButton*> added;
    const QStringList titles = buttons.isEmpty() ? QStringList { QObject::tr("OK") } : buttons;
    for (int i = 0; i < titles.size(); ++i) {
        auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        QPushButton* button = box->addButton(titles[i], role);
        added.append(button);
        if (i == 0)
            box->setDefaultButton(button);
    }
    box->setEscapeButton(added.last());
    QObject::connect(box, &QMessageBox::finished, box, [box, added, completion]() {
        // A box closed without a known button gives -1, mapped to the last title: with three
        // buttons the completion gets 2.
        const int index = int(added.indexOf(box->clickedButton()));
        if (completion)
            completion(index < 0 ? int(added.size()) - 1 : index);
    });
    box->open();
    return box;
}
