/*
 * Carries out a document's save, export and print requests, with their panels and alerts. Save and
 * print go through applyChangesBeforeAction, which first brings the app state back to QXModeHand,
 * and then performDocumentAction runs the request. A project save renders a small thumbnail from a
 * copy of the processor before writeToURL runs; an export renders a copy too and gives the image
 * to a write function. Later answers reach the document through weak pointers, so they do not keep
 * a closed one alive. m_saveEnded holds the one waiter of a save from the request to its end.
 */
#include "QXDocument.h"

#include "Classes/Document/Base/QXFileWrapper.h"
#include "Classes/Document/Export/QXExportServiceProtocol.h"
#include "Classes/Document/Export/QXExportToFileProtocol.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Document/Periphery/Windows/QXRateWindow.h"
#include "Classes/Document/QXCommonHelper.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Frameworks/QXServices/QXStatistics.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXUserDefaults.h"
#include "Platform/UI/QXAlert.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageWriter>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QBuffer>

namespace {

// One launcher serves the whole process. The function-local static is made on first use, and the
// reference lets setPluginLauncher replace it.
QXDocument::PluginLauncher& pluginLauncher()
{
    static QXDocument::PluginLauncher launcher;
    return launcher;
}

// Where a save panel opens: the folder of the last save, else the project's own folder, else
// the photo's; never the process's working folder, which the user did not choose.
QString savePanelFolder(const QUrl& lastSaved, const QUrl& project, const QString& photo)
{
    // An empty path's folder would be the working folder.
    const auto folderOf = [](const QString& path) { return path.isEmpty() ? path : QFileInfo(path).absolutePath(); };
    // The last saved URL is a folder already and is used as it is; the other two name files, so
    // their folder is taken. A folder that no longer exists is passed over. When none is left the
    // result is empty, and runSavePanel then sets no folder.
    for (const QString& folder : { lastSaved.toLocalFile(), folderOf(project.toLocalFile()), folderOf(photo) })
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    return {};
}

// Runs `finish` exactly once: when called, or with a failure when the last copy goes
// without it (a copy or render that never answered, a document that went away).
class SaveEnding {
public:
    explicit SaveEnding(std::function<void(bool, const QXError&)> finish)
        : m_finish(std::move(finish))
    { }
    ~SaveEnding()
    {
        run(false, QXError(QXDocument::kSaveErrorDomain, -1, QStringLiteral("The document could not be saved.")));
    }
    // A copied ending would report twice, so the lambdas of a save share one object through a
    // shared_ptr.
    SaveEnding(const SaveEnding&) = delete;
    SaveEnding& operator=(const SaveEnding&) = delete;
    void run(bool saved, const QXError& error)
    {
        // The member is emptied before the call, so a second run, from the destructor or from
        // inside finish itself, finds nothing to call.
        if (auto finish = std::exchange(m_finish, nullptr))
            finish(saved, error);
    }

private:
    std::function<void(bool, const QXError&)> m_finish;
};

// The image formats the plain export writes, by the panel's filter.
struct ExportFormat {
    // Shown in the panel and compared later with the chosen filter to find the entry, so two
    // entries must not share the same text.
    const char* filter;
    const char* writerFormat;
    const char* suffix;
    // Handed to the renderer with the colour space: 8 for JPEG, whose files hold 8 bits a channel,
    // and 16 for TIFF and PNG.
    int depth;
};
// The first entry is also the fallback when the panel's filter is not found in the list.
const ExportFormat kExportFormats[] = {
    { "JPEG image (*.jpg *.jpeg)", "jpeg", "jpg", 8 },
    { "TIFF image (*.tif *.tiff)", "tiff", "tif", 16 },
    { "PNG image (*.png)", "png", "png", 16 },
};

} // namespace

void QXDocument::setPluginLauncher(PluginLauncher launcher)
{
    pluginLauncher() = std::move(launcher);
}

// ---- save and save as

void QXDocument::saveDocument(std::function<void(bool saved)> ended)
{
    // A later request takes over: the earlier one's waiter hears that it did not end in a save.
    if (const auto earlier = std::exchange(m_saveEnded, std::move(ended)))
        earlier(false);
    saveDocument();
}

void QXDocument::saveDocument()
{
    // The answer may come long after this call, when the sheet is closed. A cancel still has to
    // reach the waiter, and exchange clears the member first, so the waiter can ask for a new save
    // from inside its own call.
    showAlertBeforeSaving(whileAlive(weak_from_this(), [](const auto& self, bool goOn) {
        if (!goOn) {
            if (const auto ended = std::exchange(self->m_saveEnded, {}))
                ended(false);
            return;
        }
        // Drops the picture of the last save. If this one renders none, the package then falls
        // back to the preview instead of storing an outdated picture.
        self->m_quickLookThumbnail.reset();
        self->applyChangesBeforeAction(ActionSave, 0);
    }));
}

void QXDocument::saveDocumentAs()
{
    showAlertBeforeSaving(whileAlive(weak_from_this(), [](const auto& self, bool goOn) {
        if (goOn)
            self->applyChangesBeforeAction(ActionSaveAs, 0);
    }));
}

void QXDocument::printDocument()
{
    applyChangesBeforeAction(ActionPrint, 0);
}

// Shows the notice once and afterwards answers true at once, within the call. The flag is stored
// before the sheet opens, so a notice that the user cancels counts as shown too.
void QXDocument::showAlertBeforeSaving(std::function<void(bool goOn)> answer)
{
    auto& defaults = QXUserDefaults::standard();
    if (defaults.boolForKey(kQXSaveWarningWasShowKey)) {
        answer(true);
        return;
    }
    defaults.setValue(kQXSaveWarningWasShowKey, true);
    defaults.synchronize();
    const QString body = QXSLocalization::localizedStringForKey(kSaveNoticeFormat)
                             .arg(QXCommonHelper::documentExtension(), applicationName());
    // Button 0 is the first of the list, Continue, and only it answers true.
    m_saveNotice = QXAlert::beginSheetModalForWindow(windowForSheet(),
        QXSLocalization::localizedStringForKey(kImportantNoticeTitle), body,
        { QXSLocalization::localizedStringForKey(kContinueButtonTitle),
            QXSLocalization::localizedStringForKey(kCancelButtonTitle) },
        [answer](int button) { answer(button == 0); }, QMessageBox::Information);
}

// Runs the action at once when there is no app state or the mode is QXModeHand already. In another
// mode the action is put aside until the transit has ended, so an open tool's work is settled
// before it is saved or printed.
void QXDocument::applyChangesBeforeAction(quint64 action, qint64 tag)
{
    const auto state = appState();
    if (state && state->currentMode() != QXModeHand) {
        performTransitToHandBeforeAction(action, tag);
        return;
    }
    performDocumentAction(action, tag);
}

void QXDocument::performTransitToHandBeforeAction(quint64 action, qint64 tag)
{
    const auto state = appState();
    // There is room for one waiting action: a later request replaces this one together with its
    // observer.
    m_documentActionStruct = { action, tag };
    // Set up before the transit starts, so an end that is posted while transitStart is still
    // running is not missed.
    m_actionTransitObserver = QXNotificationObserver(QXAppStateService::kQXTransitEndNotification,
        state.get(), whileAlive(weak_from_this(), [](const auto& self, const QXNotification&) {
            self->onTransitEndNotification();
        }));
    state->transitStart(QXModeHand);
    state->transitRelease(transitToken("performTransitToHandBeforeAction", __LINE__));
}

void QXDocument::onTransitEndNotification()
{
    const auto state = appState();
    // A tool that refused to close leaves the action waiting for a later transit into editing.
    if (!state || state->currentMode() != QXModeHand)
        return;
    // The observer goes and the stored action is taken out, so a later transit into the same mode
    // does not run it a second time.
    m_actionTransitObserver.reset();
    const DocumentActionStruct pending = std::exchange(m_documentActionStruct, DocumentActionStruct {});
    // After the transit's own delivery, so the action sees the finished editing mode.
    qxdispatch::asyncMain(whileAlive(weak_from_this(),
        [pending](const auto& self) { self->performDocumentAction(pending.action, pending.tag); }));
}

void QXDocument::performDocumentAction(quint64 action, qint64 tag)
{
    // Called for both outcomes, despite its name. The waiter hears the result first; the sheet
    // with the error's text is for a failure only.
    const auto reportFailure
        = whileAlive(weak_from_this(), [](const auto& self, bool saved, const QXError& error) {
              if (const auto ended = std::exchange(self->m_saveEnded, {}))
                  ended(saved);
              if (saved)
                  return;
              QXAlert::beginSheetModalForWindow(self->windowForSheet(), error.localizedDescription(),
                  QString(), { QXSLocalization::localizedStringForKey(kOKButtonTitle) });
          });
    switch (action) {
    case ActionSave:
        // Only a document that already has a project file is saved in place. One opened from an
        // image falls through to the save panel.
        if (!fileURL().isEmpty() && fileType() == kQXProjectDocumentType) {
            saveToURL(fileURL(), kQXProjectDocumentType, reportFailure);
            return;
        }
        [[fallthrough]];
    case ActionSaveAs:
        runSavePanel(whileAlive(weak_from_this(), [reportFailure](const auto& self, const QUrl& url) {
            self->saveToURL(url, kQXProjectDocumentType, reportFailure);
        }));
        return;
    case ActionPrint:
        printDocumentHandler();
        return;
    case ActionLaunchPlugin:
        // Without a launcher set, the action ends here and nothing happens.
        if (pluginLauncher())
            pluginLauncher()(*this, tag);
        return;
    default:
        return;
    }
}

// Opens the panel and returns at once; the chosen URL comes later through completion. A cancelled
// panel does not call completion but answers the waiter of the save.
void QXDocument::runSavePanel(std::function<void(const QUrl& url)> completion)
{
    auto* panel = new QFileDialog(windowForSheet());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The accessory is put into the dialog's own layout further down, which needs Qt's widget
    // dialog; a native panel is not laid out by Qt.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    // Without a window to belong to, the panel blocks the whole application instead.
    panel->setWindowModality(windowForSheet() ? Qt::WindowModal : Qt::ApplicationModal);
    const QString extension = QXCommonHelper::documentExtension();
    panel->setNameFilter(QStringLiteral("%1 (*.%2)").arg(applicationName(), extension));
    panel->setDefaultSuffix(extension);
    // Takes off only the last suffix, so "Trip.v2.nef" proposes "Trip.v2". A project's own file
    // name comes before the name of its photo.
    const QString proposed = fileURL().isEmpty() ? QFileInfo(m_originalImageName).completeBaseName()
                                                 : QFileInfo(fileURL().toLocalFile()).completeBaseName();
    if (const QString folder = savePanelFolder(lastSavedFileDirectoryURL(), fileURL(), m_originalImagePath);
        !folder.isEmpty())
        panel->setDirectory(folder);
    panel->selectFile(proposed.isEmpty() ? kUntitledDisplayName : proposed);
    // The size estimate reads the history as it is now.
    historyManager()->saveCurrentSatateIfNeaded();
    auto* accessory = new QXExportDocumentAccessoryController(shared_from_this(), panel);
    m_documentAccessoryController = accessory;
    // Rows count from 0, so rowCount() names the first free row: in a grid of 4 rows the accessory
    // goes into row 4, across every column.
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout()))
        grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
    accessory->viewDidLoad();
    QObject::connect(panel, &QFileDialog::fileSelected, panel, [completion](const QString& path) {
        if (completion && !path.isEmpty())
            completion(QUrl::fromLocalFile(QXCommonHelper::pathWithDocumentExtension(path)));
    });
    // Without this the waiter would hear nothing until a later request pushed it out.
    QObject::connect(panel, &QDialog::rejected, panel, whileAlive(weak_from_this(), [](const auto& self) {
        if (const auto ended = std::exchange(self->m_saveEnded, {}))
            ended(false);
    }));
    m_savePanel = panel;
    panel->open();
}

// Shows progress, renders the package's thumbnail if there is something to render, writes the
// package and reports once through completion. It returns while the render may still be running. A
// thumbnail that fails does not stop the save.
void QXDocument::saveToURL(const QUrl& url, const QString& typeName, SaveCompletion completion)
{
    // A plain save to the present file leaves the remembered folder alone; only a new place
    // changes where the next panel opens.
    if (url != fileURL())
        setLastSavedFileDirectoryURL(QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absolutePath()));
    // The window can be closed while the render runs; QPointer then turns null instead of
    // dangling.
    QPointer<QWidget> window = progressWindow();
    QXProgress::beginProgressForWindow(window.data(), QXSLocalization::localizedStringForKey(kSavingDocumentTitle));
    const std::weak_ptr<QXDocument> weak = weak_from_this();
    // Progress ends before completion runs, so an error sheet does not open under it. completion
    // is called even when the document is gone, since only the last step needs the document
    // itself.
    auto ending = std::make_shared<SaveEnding>([weak, window, completion](bool saved, const QXError& error) {
        QXProgress::endProgressForWindow(window.data());
        if (completion)
            completion(saved, error);
        if (const auto self = weak.lock())
            self->didFinishSaveImage();
    });
    // Holds the ending by value, and the callbacks below hold this lambda. If they are all dropped
    // without an answer, the last copy takes the ending with it, whose destructor reports the
    // failure and ends the progress.
    const auto write = [weak, url, typeName, ending] {
        const auto self = weak.lock();
        if (!self) {
            ending->run(false, QXError(kSaveErrorDomain, -1, QStringLiteral("The document went away before saving.")));
            return;
        }
        QXError error;
        const bool saved = self->writeToURL(url, typeName, &error);
        if (saved) {
            // Set only after a successful write, so a failed save leaves the document on its old
            // file. URL and type must come before the display name, because that method reads both
            // to choose the title.
            self->setFileURL(url);
            self->setFileType(typeName);
            self->setDisplayNameWhenUrlOfContents(url);
        }
        self->updateChangeCount();
        ending->run(saved, error);
    };
    const auto processor = m_imageProcessor;
    // With no processor or no initial layer there is nothing to render, so the package is written
    // straight away with the preview as its thumbnail.
    if (!processor || !processor->initialLayer()) {
        write();
        return;
    }
    // The package thumbnail: a low-resolution render of a copy without the mask overlay.
    processor->obtainCopyAndDisableShowMask(true, [weak, write, ending](std::shared_ptr<QXRavxProcessor> copy) {
        const auto self = weak.lock();
        if (!self || !copy) {
            write();
            return;
        }
        // The member keeps the copy alive while it renders; the callback below releases it.
        self->m_quickLookThumbnailProcessor = copy;
        copy->setLowResMode(true);
        copy->processLowResAndClampResultWithCompletionHandler(
            [weak, write](std::shared_ptr<QXIPImage> image, auto, auto, auto, auto, auto) {
                const auto self = weak.lock();
                if (self) {
                    // The render is turned by the orientation the document has now. Without an
                    // image the thumbnail stays unset, and writing goes on with the preview.
                    if (image && self->m_imageProcessor)
                        self->m_quickLookThumbnail
                            = QXIPImage::imageByApplyingOrientation(image, self->m_imageProcessor->orientation());
                    self->m_quickLookThumbnailProcessor.reset();
                }
                write();
            });
    });
}

// ---- export

bool QXDocument::canExportToImage()
{
    return m_documentLoaded && m_imageProcessor;
}

void QXDocument::exportToImage()
{
    if (!canExportToImage())
        return;
    fireEvent(QXEditImageScreenAction::exportToImage());
    const QString base = QFileInfo(m_originalImageName).completeBaseName();
    const QString name = base.isEmpty() ? kUntitledDisplayName : base;
    const QUrl folder = lastSavedFileDirectoryURL();
    // A registered export service brings its own panel and writer, and the plain Qt panel below is
    // used only without one. The callback holds the service, so it lives until the user has
    // chosen.
    if (const auto road = QXInjectorService::shared().makeInstanceByProtocol<QXExportToFileProtocol>()) {
        road->runExportPanel(windowForSheet(), folder.isEmpty() ? QString() : folder.toLocalFile(), name,
            imageProperties().value_or(QVariantMap()), m_imageProcessor->imageSize(),
            whileAlive(
                weak_from_this(), [road](const auto& self, const QXExportToFileProtocol::Choice& choice) {
                    self->exportWithChoice(choice, road, {});
                }));
        return;
    }
    auto* panel = new QFileDialog(windowForSheet());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setWindowModality(windowForSheet() ? Qt::WindowModal : Qt::ApplicationModal);
    QStringList filters;
    for (const ExportFormat& format : kExportFormats)
        filters.append(QString::fromLatin1(format.filter));
    panel->setNameFilters(filters);
    panel->setDefaultSuffix(QString::fromLatin1(kExportFormats[0].suffix));
    if (!folder.isEmpty())
        panel->setDirectory(folder.toLocalFile());
    panel->selectFile(name);
    QObject::connect(panel, &QFileDialog::fileSelected, panel, [weak = weak_from_this(), panel](const QString& path) {
        const auto self = weak.lock();
        if (!self || path.isEmpty())
            return;
        // indexOf gives -1 for an unknown filter, and max turns that into 0, the first format.
        int index = std::max(0, int(QStringList(panel->nameFilters()).indexOf(panel->selectedNameFilter())));
        // The bytes follow the name: a typed extension of one of the formats picks it.
        const auto typeOf = [](const ExportFormat& format) {
            // Types are compared rather than suffixes, so that another spelling such as "jpeg" can
            // match the "jpg" entry. The "a." only makes a file name out of the suffix.
            return QXImageDestination::typeForFileName(QStringLiteral("a.") + QString::fromLatin1(format.suffix));
        };
        const QString typed = QXImageDestination::typeForFileName(path);
        // With the PNG filter selected and "photo.tif" typed, index moves from 2 to 1 and a TIFF
        // is written.
        for (int candidate = 0; candidate < int(std::size(kExportFormats)); ++candidate)
            if (!typed.isEmpty() && typeOf(kExportFormats[candidate]) == typed)
                index = candidate;
        const ExportFormat& format = kExportFormats[index];
        // A name that already fits the format is kept. Another ending is not replaced but
        // extended: "photo.v2" with the PNG filter becomes "photo.v2.png".
        const QString target = typeOf(format) == typed ? path : path + u'.' + QString::fromLatin1(format.suffix);
        // Put on the main queue, so the panel's signal is delivered before the export starts. The
        // format is copied into the lambda along with the path.
        qxdispatch::asyncMain(whileAlive(weak, [path = target, format](const auto& self) {
            self->exportToURL(QUrl::fromLocalFile(path), QString::fromLatin1(format.writerFormat),
                QXImageColorSpaceSRGB, format.depth, 0, {});
        }));
    });
    m_savePanel = panel;
    panel->open();
}

void QXDocument::exportToURL(const QUrl& url, const QString& format, QXImageColorSpace colorSpace, int depth,
    unsigned sharpenLevel, std::function<void(bool exported)> completion)
{
    const QString path = url.toLocalFile();
    renderAndWriteExport(QSizeF(), colorSpace, depth, sharpenLevel,
        [path, format](const QImage& image) {
            // The image is encoded in memory first. An encoder that fails therefore stops before
            // atomicWrite, and a file already at the path is left as it was.
            QByteArray bytes;
            QBuffer buffer(&bytes);
            QImageWriter writer(&buffer, format.toLatin1());
            return buffer.open(QIODevice::WriteOnly) && writer.write(image) && qxfile::atomicWrite(path, bytes);
        },
        path, std::move(completion));
}

void QXDocument::exportWithChoice(const QXExportToFileProtocol::Choice& choice,
    const std::shared_ptr<QXExportToFileProtocol>& road, std::function<void(bool exported)> completion)
{
    // The writer gets the history's cached copy of the original when there is one, and the path
    // itself otherwise.
    QString source = m_originalImagePath;
    if (const auto history = historyManager(); history && !source.isEmpty())
        source = history->cachedPathForTextureWithPath(source).value_or(source);
    renderAndWriteExport(choice.size, choice.colorSpace, choice.depth, choice.sharpenLevel,
        [weak = weak_from_this(), choice, road, source](const QImage& image) {
            // If the document has gone by now the image is still written, only without a window to
            // show anything on.
            const auto self = weak.lock();
            const bool written = road && road->writeImage(image, choice, source, self ? self->windowForSheet() : nullptr);
            if (written)
                QXRateWindow::runWindowIfNeeded();
            return written;
        },
        choice.path, std::move(completion));
}

// The common road of both exports: renders a copy of the processor, passes the image to write and
// reports its result. completion is called at most once, and at once with false when there is no
// processor.
void QXDocument::renderAndWriteExport(QSizeF size, QXImageColorSpace colorSpace, int depth, unsigned sharpenLevel,
    std::function<bool(const QImage& image)> write, const QString& path, std::function<void(bool exported)> completion)
{
    const auto processor = m_imageProcessor;
    if (!processor) {
        if (completion)
            completion(false);
        return;
    }
    setLastSavedFileDirectoryURL(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    // finish is copied into several callbacks; the shared flag lets only the first call through,
    // whichever copy makes it.
    auto answered = std::make_shared<bool>(false);
    const auto finish = [completion, answered](bool exported) {
        if (!std::exchange(*answered, true) && completion)
            completion(exported);
    };
    processor->obtainSyncronizedCopyForExport([weak = weak_from_this(), size, colorSpace, depth, sharpenLevel, write,
                                                  finish](std::shared_ptr<QXRavxProcessor> copy) {
        const auto self = weak.lock();
        if (!self || !copy) {
            finish(false);
            return;
        }
        // Sharpening is a layer of the copy only; registration stays off until it is gone again,
        // on every road, so the document's history and layers come out as they went in.
        std::shared_ptr<QXIPLayer> sharpen;
        // The render's callback holds this through a shared_ptr, so the destructor undoes the
        // changes whether the callback has run or was dropped unanswered.
        struct Restore {
            std::shared_ptr<QXHistoryManagerProtocol> history;
            std::shared_ptr<QXRavxProcessor> copy;
            std::shared_ptr<QXIPLayer> sharpen;
            ~Restore()
            {
                // The layer goes while registration is still off, so its removal is not recorded
                // as a step. Notifications come back last, after both changes are undone.
                if (sharpen)
                    copy->removeLayer(sharpen);
                if (history)
                    history->setDisableHistoryRegistration(false);
                copy->setNotify(true);
            }
        };
        auto restore = std::make_shared<Restore>();
        restore->copy = copy;
        // Without sharpening neither history nor layer is set, and the destructor has only the
        // notifications to turn on.
        if (sharpenLevel > 0) {
            copy->setNotify(false);
            restore->history = self->historyManager();
            restore->history->setDisableHistoryRegistration(true);
            // Gives the index after the active layer: an active layer at 2 gives 3. With no active
            // layer indexOf is -1, which max lifts to 0, so the sharpening goes to 1.
            const qint64 active = copy->layers().indexOf(copy->activeIPLayer());
            restore->sharpen = copy->createSharpenLayerWithLevel(sharpenLevel, quint64(std::max<qint64>(active, 0) + 1));
            if (restore->sharpen)
                copy->setActiveLayer(restore->sharpen);
        }
        copy->setExportMode(true);
        self->exportService()->generateImageForExport(
            [write, restore, finish](QImage image) {
                // A null image means that the render failed; write is then not called and the
                // export counts as failed.
                const bool exported = !image.isNull() && write(image);
                if (exported)
                    QXStatistics::record(QStringLiteral("exportedToImage"));
                finish(exported);
            },
            size, colorSpace, depth, sharpenLevel, copy);
    });
}

void QXDocument::generateImageForExport(
    std::function<void(QImage)> completion, QSizeF newSize, QXImageColorSpace colorSpace, int depth)
{
    exportService()->generateImageForExport(std::move(completion), newSize, colorSpace, depth);
}

// ---- print

void QXDocument::printDocumentHandler()
{
    // Prints from a render at the image's full size; without a processor the size stays unset.
    const QSizeF size = m_imageProcessor ? m_imageProcessor->imageSize() : QSizeF();
    // The callback only signals that the image is ready. printImageWithPrinter fetches it from the
    // same export service later, when the user accepts the dialog.
    exportService()->generateImageForExport(
        [weak = weak_from_this()](QImage) {
            qxdispatch::asyncMain(whileAlive(weak, [weak](const auto& self) {
                // The dialog keeps a bare pointer to the printer, so the lambda on its accepted
                // signal shares the ownership and keeps the printer alive as long as the dialog.
                auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
                auto* dialog = new QPrintDialog(printer.get(), self->windowForSheet());
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->setWindowModality(self->windowForSheet() ? Qt::WindowModal : Qt::ApplicationModal);
                QObject::connect(dialog, &QDialog::accepted, dialog, [weak, printer] {
                    // The dialog can outlast the document; accepting it then prints nothing.
                    const auto self = weak.lock();
                    QXError error;
                    if (self && !self->printImageWithPrinter(*printer, &error))
                        QXAlert::beginSheetModalForWindow(self->windowForSheet(), error.localizedDescription(),
                            QString(), { QXSLocalization::localizedStringForKey(kOKButtonTitle) });
                });
                self->m_printDialog = dialog;
                dialog->open();
            }));
        },
        size, QXImageColorSpaceUnspecified, 16);
}

bool QXDocument::printImageWithPrinter(QPrinter& printer, QXError* error)
{
    // The image that the print render left in the export service. Without one, printing stops
    // here, before the printer is touched.
    const QImage image = exportService()->exportImage();
    if (image.isNull()) {
        QXError::assign(error, QXError(kPrintErrorDomain, kPrintErrorCode,
                                   QXSLocalization::localizedStringForKey(kPrintErrorDescription)));
        return false;
    }
    // One margin all round: the widest unprintable edge of the paper.
    const QMarginsF unprintable = printer.pageLayout().minimumMargins();
    // Unprintable edges of 3, 3, 5 and 12 give a margin of 12 on every side, so the picture is
    // centred on the sheet itself. They are set in the layout's own units, the ones they were read
    // in.
    const qreal margin = std::max({ unprintable.left(), unprintable.right(), unprintable.top(), unprintable.bottom(), 0.0 });
    printer.setPageMargins(QMarginsF(margin, margin, margin, margin), printer.pageLayout().units());
    QPainter painter;
    if (!painter.begin(&printer)) {
        QXError::assign(error, QXError(kPrintErrorDomain, kPrintErrorCode,
                                   QXSLocalization::localizedStringForKey(kPrintErrorDescription)));
        return false;
    }
    // Only the width and height are used: the painter's origin is already the corner of the
    // printable area, so adding the rectangle's own offset would count the margin twice.
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    // The picture is fitted whole and centred. An image of 6000 by 4000 on a page of 2000 by 3000
    // becomes about 2000 by 1333 and starts at 0, 833.
    QSizeF fitted = QSizeF(image.size()).scaled(page.size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((page.width() - fitted.width()) / 2, (page.height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.end();
    return true;
}

// ---- window title

void QXDocument::setDisplayNameWhenUrlOfContents(const QUrl& url)
{
    // A saved project is titled by its own file; the given url counts only while there is none or
    // the type is not a project.
    const QUrl source = fileType() == kQXProjectDocumentType && !fileURL().isEmpty() ? fileURL() : url;
    // A host's image is titled by the name the host knows it by.
    const auto named = QXSPluginModeManager::sharedManager().displayNameForName(QFileInfo(source.toLocalFile()).fileName());
    // An empty name here leaves the original image's name as it is; the title is set in either
    // case.
    if (!named.originalImageName.isEmpty())
        setOriginalImageName(named.originalImageName);
    setDisplayName(named.title);
}
