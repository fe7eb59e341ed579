#pragma once

#include "Classes/Application/Controllers/QXDocumentController.h"

// The controller the application runs: opens URLs a moment after they were
// asked for, in order, tells each document its display name once it is
// placed, and in plug-in mode opens the host's image into the first document.
// Documents open in windows of their own (no window tabs on this desktop).
class QXZevDocumentController : public QXDocumentController {
public:
    using QXDocumentController::QXDocumentController;
    using QXDocumentController::openDocumentWithContentsOfURL;

    void handleOpenDocumentsWithContentOfUrls(const QList<QUrl>& urls, bool moveTabToNewWindow) override;
    void openDocumentWithContentsOfURL(const QUrl& url, bool moveTabToNewWindow);
    std::shared_ptr<QXDocument> openUntitledDocumentAndDisplay(bool display, QXError* error) override;
};
