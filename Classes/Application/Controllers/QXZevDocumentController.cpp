/*
 * Takes URLs to open through a short timer, then one at a time to the inherited opener, whose
 * completion either reports the failure or names the new document a moment later. An empty list
 * leads to an untitled document instead, if none is open. In plug-in mode that first untitled
 * request also brings in the host's material: its kept project if that can be read, otherwise its
 * image. Deferred work is tied to m_context or to a weak document pointer, because either may be
 * gone when it runs.
 */
#include "Classes/Application/Controllers/QXZevDocumentController.h"

#include "Classes/Document/QXDocument.h"
#include "Classes/PluginMode/QXPluginModeApply.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "Platform/QXDispatch.h"
#include "Platform/UI/QXAlert.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

void QXZevDocumentController::handleOpenDocumentsWithContentOfUrls(const QList<QUrl>& urls, bool moveTabToNewWindow)
{
    if (!urls.isEmpty()) {
        // The list is captured by value because the caller's reference need not last the 100 ms.
        // The loop starts the openings in list order.
        qxdispatch::afterMs(
            kOpenDelayMs, whileAlive(m_context.get(), [this, urls, moveTabToNewWindow](auto*) {
                for (const QUrl& url : urls)
                    openDocumentWithContentsOfURL(url, moveTabToNewWindow);
            }));
        return;
    }
    if (documents().empty()) {
        QXError error;
        if (!openUntitledDocumentAndDisplay(true, &error))
            QXLOG(QStringLiteral("![self openUntitledDocumentAndDisplay:YES error:%1]").arg(error.localizedDescription()));
    }
}

void QXZevDocumentController::openDocumentWithContentsOfURL(const QUrl& url, bool moveTabToNewWindow)
{
    Q_UNUSED(moveTabToNewWindow); // every document has a window of its own
    if (url.isEmpty())
        return;
    // Goes null together with m_context, so the completion can tell whether the controller still
    // exists. It must be tested before currentMainModel() or any other member is used through the
    // captured this.
    QPointer<QObject> context(m_context.get());
    openDocumentWithContentsOfURL(url, true,
        [this, url, context](const std::shared_ptr<QXDocument>& document, bool alreadyOpen, const QXError& error) {
            // Every failure is logged below, but only CannotReadProject also shows an alert;
            // without a current document the alert gets no parent window.
            if (!document) {
                // A project that could not be read is the user's to hear about; a dropped request is not.
                if (context && error.code() == CannotReadProject) {
                    const auto current = currentMainModel();
                    QXAlert::beginSheetModalForWindow(current ? current->windowForSheet() : nullptr,
                        error.localizedDescription(),
                        QXSLocalization::localizedStringForKey(QXDocument::kMayBeDamagedFormat)
                            .arg(QXServiceUtils::applicationName()),
                        { QXSLocalization::localizedStringForKey(QXDocument::kOKButtonTitle) });
                }
                QXLOG(QStringLiteral("[super openDocumentWithContentsOfURL:%1 display:YES completionHandler:^(NSDocument * "
                                     "_Nullable (null), BOOL %2, NSError * _Nullable %3){}]")
                          .arg(url.toString())
                          .arg(int(alreadyOpen))
                          .arg(error.localizedDescription()));
                return;
            }
            // Held weakly so that the 400 ms wait does not keep a closed document alive; the name
            // is then simply not set.
            const std::weak_ptr<QXDocument> weak = document;
            QTimer::singleShot(kDisplayNameDelayMs, context.data(),
                whileAlive(weak, [url](const auto& held) { held->setDisplayNameWhenUrlOfContents(url); }));
        });
}

std::shared_ptr<QXDocument> QXZevDocumentController::openUntitledDocumentAndDisplay(bool display, QXError* error)
{
    // Has to be read before a document is added below, since documents() is no longer empty after
    // that and the host's material would be skipped.
    const bool first = documents().empty();
    const auto& arguments = QXSPluginModeManager::sharedManager();
    const bool hostImage = first && m_pluginMode && !arguments.imagePath().isEmpty();
    // The project the host kept from an earlier Apply, with the host's current pixels as its
    // original; read once per process. When it cannot be read the host's image opens instead.
    if (hostImage && arguments.psSmartObjectDataExists() && !m_pluginDocumentOpened) {
        // The flag is set only after a successful read. A failed read therefore drops this
        // document before it was ever added and falls through to the ordinary path, where the
        // unset flag lets the host's image open. After a success the flag keeps both the project
        // and the image from opening again, even if all documents are closed and a new untitled
        // one is requested.
        const auto document = makeDocument();
        if (document
            && QXPluginModeApply::readSerializedProject(*document, arguments.smartPressetData(), arguments.imagePath())) {
            m_pluginDocumentOpened = true;
            addDocument(document, display);
            return document;
        }
    }
    const auto document = QXDocumentController::openUntitledDocumentAndDisplay(display, error);
    // Made absolute first, as a file URL built from a relative path would not name a full
    // location. The caller still receives the untitled document; the outcome of this load reaches
    // only the completion.
    if (document && hostImage && !m_pluginDocumentOpened)
        openDocumentWithContentsOfURL(QUrl::fromLocalFile(QFileInfo(arguments.imagePath()).absoluteFilePath()), true);
    return document;
}
