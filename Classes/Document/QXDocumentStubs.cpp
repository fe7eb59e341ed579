/*
 * Gives a group of QXDocument members their plain bodies. Actions, setters and notifications do
 * nothing, while queries give a fixed answer: validateMenuItem and showAlertBeforeSaving are true,
 * and canExportToImage, printImageWithPrinter and writePackageTree are false, the last two without
 * touching their error argument. Only saveToURL passes its work on, to the base class.
 */
#include "QXDocument.h"

#include "Classes/Document/Base/QXFileWrapper.h"
#include "QXCore/ImageProcessing/QXImageProcessorProtocol.h"

void QXDocument::setPluginLauncher(PluginLauncher) { }


bool QXDocument::validateMenuItem(QAction*) { return true; }
void QXDocument::saveDocument() { }
void QXDocument::saveDocumentAs() { }
void QXDocument::printDocument() { }
bool QXDocument::showAlertBeforeSaving() { return true; }
void QXDocument::applyChangesBeforeAction(quint64, qint64) { }
void QXDocument::performTransitToHandBeforeAction(quint64, qint64) { }
void QXDocument::runSavePanel(std::function<void(const QUrl&)>) { }
// The completion is moved into the base call, so nothing here may use it afterwards.
void QXDocument::saveToURL(const QUrl& url, const QString& typeName, SaveCompletion completion) { QXPlatformDocument::saveToURL(url, typeName, std::move(completion)); }
bool QXDocument::canExportToImage() { return false; }
void QXDocument::exportToImage() { }
void QXDocument::generateImageForExport(std::function<void(QImage)>, QSizeF, QXImageColorSpace, int) { }
void QXDocument::printDocumentHandler() { }
bool QXDocument::printImageWithPrinter(QPrinter&, QXError*) { return false; }
void QXDocument::setDisplayNameWhenUrlOfContents(const QUrl&) { }
void QXDocument::onTransitEndNotification() { }
void QXDocument::performDocumentAction(quint64, qint64) { }
bool QXDocument::writePackageTree(const QXFileWrapper&, const QString&, QXError*) { return false; }
