#include "QXDocument.h"

#include "Classes/Document/Base/QXFileWrapper.h"
#include "QXCore/ImageProcessing/QXImageProcessorProtocol.h"

void QXDocument::setURL(const QUrl&, const QString&) { }
void QXDocument::addWindowController(QWidget* window) { QXPlatformDocument::addWindowController(window); }
void QXDocument::load(std::function<void()> completion)
{
    if (completion)
        completion();
}
void QXDocument::loadModel() { }
void QXDocument::unloadModel() { }
void QXDocument::loadDocument() { }
void QXDocument::makeImageProcessor() { }
void QXDocument::showLoadingProgress() { }
void QXDocument::showDenoisingProgress() { }
void QXDocument::hideProgress() { }
QList<QUrl> QXDocument::urlsToLoad() { return {}; }
std::type_index QXDocument::imageProcessorConcreteProtocol() const { return typeid(QXImageProcessorProtocol); }
void QXDocument::configureImageProcessor() { }
void QXDocument::loadFailedWithMessage(const QString&, const QString&) { }
void QXDocument::setLoadFailureEnding(LoadFailureEnding) { }
void QXDocument::setPluginLauncher(PluginLauncher) { }
void QXDocument::appTransitStart() { }
void QXDocument::appTransitPostEscape() { }
void QXDocument::appTransitEnd() { }

std::shared_ptr<QXFileWrapper> QXDocument::fileWrapperOfType(const QString&, QXError*) { return nullptr; }
std::shared_ptr<QXFileWrapper> QXDocument::fileWrapperOfType(const QString&, bool, bool, bool, QXError*) { return nullptr; }
std::shared_ptr<QXFileWrapper> QXDocument::fileWrapperOfType(const QString&, bool, bool, bool, bool, QXError*) { return nullptr; }
bool QXDocument::readFromFileWrapper(const QXFileWrapper&, const QString&, QXError*) { return false; }
bool QXDocument::readFromFileWrapper(const QXFileWrapper&, const QString&, const QString&, QXError*) { return false; }
bool QXDocument::readFromData(const QByteArray&, const QString&, QXError*) { return false; }
bool QXDocument::writeToURL(const QUrl& url, const QString& typeName, QXError* error) { return QXPlatformDocument::writeToURL(url, typeName, error); }
bool QXDocument::needsMigrationForBundleVersion(const QString&) { return false; }
void QXDocument::migrateToNormalizedTemperatureAndTintDocumentWithBundleVersion(const QString&) { }
bool QXDocument::isWinCompatibleEnabled() { return false; }

bool QXDocument::validateMenuItem(QAction*) { return true; }
void QXDocument::saveDocument() { }
void QXDocument::saveDocumentAs() { }
void QXDocument::printDocument() { }
bool QXDocument::showAlertBeforeSaving() { return true; }
void QXDocument::applyChangesBeforeAction(quint64, qint64) { }
void QXDocument::performTransitToHandBeforeAction(quint64, qint64) { }
void QXDocument::runSavePanel(std::function<void(const QUrl&)>) { }
void QXDocument::saveToURL(const QUrl& url, const QString& typeName, SaveCompletion completion) { QXPlatformDocument::saveToURL(url, typeName, std::move(completion)); }
bool QXDocument::canExportToImage() { return false; }
void QXDocument::exportToImage() { }
void QXDocument::generateImageForExport(std::function<void(QImage)>, QSizeF, QXImageColorSpace, int) { }
void QXDocument::printDocumentHandler() { }
bool QXDocument::printImageWithPrinter(QPrinter&, QXError*) { return false; }
void QXDocument::needShowProcessingProgress() { }
void QXDocument::needHideProcessingProgress() { }
void QXDocument::setDisplayNameWhenUrlOfContents(const QUrl&) { }
void QXDocument::onTransitEndNotification() { }
void QXDocument::performDocumentAction(quint64, qint64) { }
bool QXDocument::writePackageTree(const QXFileWrapper&, const QString&, QXError*) { return false; }
