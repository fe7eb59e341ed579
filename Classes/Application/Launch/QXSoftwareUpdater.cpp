/*
 * Answers the update command with a localized information sheet on the given window; the English
 * constants serve as lookup keys, and no version is compared.
 */
#include "Classes/Application/Launch/QXSoftwareUpdater.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Platform/UI/QXAlert.h"

void QXSoftwareUpdater::checkForUpdates(QWidget* window)
{
    QXAlert::beginSheetModalForWindow(window, QXSLocalization::localizedStringForKey(QString::fromUtf8(kMessage)),
        QXSLocalization::localizedStringForKey(QString::fromUtf8(kInformative)),
        { QXSLocalization::localizedStringForKey(QStringLiteral("OK")) }, {}, QMessageBox::Information);
}
