/*
 * Puts the question in a window-modal message box and blocks in exec() until it is answered, then
 * turns the clicked button and the checkbox state into one Result.
 */
#include "Classes/Batch/UI/QXBatchNameClashAlert.h"

#include "Frameworks/QXServices/QXSLocalization.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

QXBatchNameClashPromptProtocol::Result QXBatchNameClashAlert::askAboutExistingName(const QString& name)
{
    const auto localized = [](const QString& key) { return QXSLocalization::localizedStringForKey(key); };
    QMessageBox box(QMessageBox::Warning, localized(kMessageFormat).replace(QStringLiteral("%@"), name), QString(),
                    QMessageBox::NoButton, m_window);
    box.setWindowModality(Qt::WindowModal);
    QAbstractButton* replace = box.addButton(localized(kReplaceTitle), QMessageBox::AcceptRole);
    QAbstractButton* stop = box.addButton(localized(kStopTitle), QMessageBox::RejectRole);
    box.addButton(localized(kKeepBothTitle), QMessageBox::ActionRole);
    auto* applyToAll = new QCheckBox(localized(kApplyToAllTitle), &box);
    box.setCheckBox(applyToAll);
    box.exec();
    Result result;
    // Qt takes the only RejectRole button as the escape button, so pressing Escape also answers
    // Stop. Whatever is neither Replace nor Stop counts as KeepBoth.
    result.answer = box.clickedButton() == replace ? Replace : box.clickedButton() == stop ? Stop : KeepBoth;
    result.applyToAll = applyToAll->isChecked();
    return result;
}
