/*
 * Puts an export and a share item into the File menu and supplies the handlers that render the
 * current document to a file when a sharing service asks for one. validateMenu rebuilds the items
 * when their entries have gone stale and sets their enabled state, while the share popup gets
 * handlers of the same kind. The menu bar and the document provider are static, so all models
 * share them, and no item can be built before the menu bar is set. Handlers look up the document
 * when they run, not when they are made.
 */
#include "Classes/Export/QXZevShareModel.h"

#include "Classes/Commands/QXUserInterfaceService.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Document/Periphery/Windows/QXRateWindow.h"
#include "Classes/Export/QX2018ShareMenuController.h"
#include "Classes/Export/QXExportHelper.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXModes.h"
#include "Frameworks/QXServices/UI/Menus/QXMenuTags.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXFileManager.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace {

// A QPointer, so it reads null once the menu bar is destroyed, and fileMenu then returns null too.
QPointer<QMenuBar>& mainMenu()
{
    static QPointer<QMenuBar> bar;
    return bar;
}

std::function<std::shared_ptr<QXMainModelProtocol>()>& documentProvider()
{
    static std::function<std::shared_ptr<QXMainModelProtocol>()> provider;
    return provider;
}

QMenu* fileMenu()
{
    if (!mainMenu())
        return nullptr;
    // Matched by tag, so the menu's title plays no part.
    for (QAction* item : mainMenu()->actions())
        if (qxmenu::tag(item) == QXZevShareModel::kFileMenuTag)
            return item->menu();
    return nullptr;
}

QString withoutEllipsis(QString title)
{
    // Both spellings go: three dots and the single ellipsis character, so "Share..." becomes
    // "Share" either way.
    return title.remove(QStringLiteral("...")).remove(QChar(0x2026));
}

} // namespace

QXZevShareModel::QXZevShareModel() = default;

QXZevShareModel::QXZevShareModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) : m_mainModel(mainModel) {}

QXZevShareModel::~QXZevShareModel()
{
    *m_alive = false;
    // The items can stay in the File menu after this model has gone, so they are disabled here.
    if (m_exportItem)
        m_exportItem->setEnabled(false);
    if (m_shareItem)
        m_shareItem->setEnabled(false);
}

void QXZevShareModel::setApplicationMainMenu(QMenuBar* menuBar)
{
    mainMenu() = menuBar;
}

void QXZevShareModel::setActiveDocumentProvider(std::function<std::shared_ptr<QXMainModelProtocol>()> provider)
{
    documentProvider() = std::move(provider);
}

std::shared_ptr<QXMainModelProtocol> QXZevShareModel::currentDocument()
{
    // Calling an empty std::function throws, so an unset provider is tested for first.
    return documentProvider() ? documentProvider()() : nullptr;
}

std::shared_ptr<QXMainModelProtocol> QXZevShareModel::activeMainModel() const
{
    // The shell's current document wins over the one given to the constructor. That one is held
    // weakly, so the result is null when neither exists.
    if (auto current = currentDocument())
        return current;
    return m_mainModel.lock();
}

QString QXZevShareModel::activeImageName() const
{
    const auto model = activeMainModel();
    // Drops the folder and the last suffix only: "/a/shot.v2.tif" gives "shot.v2".
    return model ? QFileInfo(model->originalImagePath()).completeBaseName() : QString();
}

QString QXZevShareModel::shareFolder()
{
    static QString chosen;
    // The folder is kept between calls for as long as it passes the private-folder check, and
    // otherwise asked for again. The result can still be empty, which the share handler tests for.
    if (chosen.isEmpty() || !qxfile::isPrivateFolder(chosen))
        chosen = qxfile::privateFolder(QStringLiteral("Zevrane2018-share"));
    return chosen;
}

// The handler renders the active document at full size, saves the image to the share folder and
// passes the path to `ready`. `ready` runs only after the file has been saved; every earlier exit
// leaves it uncalled.
QXSharingObject::Prepare QXZevShareModel::shareAsyncPrepareImagesHandlerForImageType(const QString& type)
{
    std::weak_ptr<bool> alive = m_alive;
    return whileAlive(alive, [this, type](const auto&, QXSharingObject::Ready ready) {
        const auto model = activeMainModel();
        const auto processor = model ? model->imageProcessor() : nullptr;
        if (!processor)
            return;
        // Taken before the render starts, so that a change of current document in the meantime
        // cannot put another picture's name on the file.
        const QString name = activeImageName();
        // A weak reference, so a pending render does not keep a closed document alive; the
        // callback gives up if the document has gone.
        std::weak_ptr<QXMainModelProtocol> weakModel = model;
        model->generateImageForExport(
            [weakModel, type, name, ready](QImage image) {
                const auto document = weakModel.lock();
                const QString folder = shareFolder();
                if (!document || image.isNull() || folder.isEmpty())
                    return;
                // Any type other than TIFF gets the jpeg suffix. An original named "IMG_1.dng"
                // shared as TIFF becomes "IMG_1_edit.tiff".
                const bool tiff = type.compare(QXImageDestination::TypeTIFF, Qt::CaseInsensitive) == 0;
                const QString path = QDir(folder).filePath(
                    QStringLiteral("%1_edit.%2").arg(name, tiff ? QStringLiteral("tiff") : QStringLiteral("jpeg")));
                // The source for the metadata is the history's cached file for the original where
                // there is one, and the original itself otherwise.
                QString source = document->originalImagePath();
                if (const auto history = document->historyManager())
                    source = history->cachedPathForTextureWithPath(source).value_or(source);
                // The document's properties, at the depth the share renders.
                QVariantMap properties = document->imageProperties().value_or(QVariantMap());
                properties.insert(qximageproperty::Depth, 16);
                if (!QXExportHelper::saveImage(image, path, type, properties, source))
                    return;
                if (ready)
                    ready({path});
                QXRateWindow::runWindowIfNeeded();
            },
            processor->imageSize(), QXImageColorSpaceUnspecified, 16);
    });
}

// Needs a document in hand or brush mode whose window shows no running progress. The progress test
// is skipped when the document has no window.
bool QXZevShareModel::canExport() const
{
    const auto model = activeMainModel();
    const auto state = model ? model->appState() : nullptr;
    if (!state)
        return false;
    QWidget* window = qobject_cast<QWidget*>(state->currentWindow.data());
    if (window && QXProgress::isProgressActive(window))
        return false;
    return state->currentMode() == QXModeHand || state->currentMode() == QXModeBrush;
}

void QXZevShareModel::createShareMenuIfNeeded()
{
    QMenu* file = fileMenu();
    // The export item's tag marks the menu as already built, so repeated calls add nothing.
    if (!file || qxmenu::itemWithTag(file, kExportItemTag))
        return;
    const int anchor = qxmenu::indexOfItemWithTag(file, kAnchorTag);
    const auto tiff = shareAsyncPrepareImagesHandlerForImageType(QXImageDestination::TypeTIFF);
    const auto jpeg = shareAsyncPrepareImagesHandlerForImageType(QXImageDestination::TypeJPEG);
    std::weak_ptr<bool> alive = m_alive;
    // The lock is tested before canExport because the menu may ask after the model has been
    // destroyed, when `this` must not be touched.
    const auto validation = [this, alive] { return alive.lock() && canExport(); };
    const QXSharingObject::Completion sharingCompletion = [](QXSharingObject& object) {
        const QString title = QXShareManager::titleForSharingObject(object);
        if (!title.isEmpty())
            fireEvent(QXEditImageScreenAction::exportTo(title));
    };
    // Opening in another program sends no tracking event, unlike a completed share.
    const QXSharingObject::Completion openInCompletion = [](QXSharingObject&) {};

    QAction* exportAction = QXShareManager::exportItem(tiff, validation, kShareManagerType, openInCompletion, file);
    qxmenu::setTag(exportAction, kExportItemTag);
    exportAction->setText(withoutEllipsis(exportAction->text()));
    // With the anchor at index 5, the export item goes in at 7 and the share item at 8, directly
    // after it. The share position counts on the export item being in place already. Without an
    // anchor both pass -1.
    qxmenu::insertItem(file, exportAction, anchor < 0 ? -1 : anchor + 2);

    QAction* shareAction = QXShareManager::shareItem(tiff, validation, kShareManagerType, file);
    QXShareManager::configureForServiceType(QXShareManager::NSSharingServiceNameComposeEmail, jpeg);
    QXShareManager::setSharingCompletion(sharingCompletion);
    qxmenu::setTag(shareAction, kShareItemTag);
    shareAction->setText(withoutEllipsis(shareAction->text()));
    if (!qxmenu::itemWithTag(file, kShareItemTag))
        qxmenu::insertItem(file, shareAction, anchor < 0 ? -1 : anchor + 3);
    m_exportItem = exportAction;
    m_shareItem = shareAction;
    // The Mail entry only shows while the desktop has a mail program.
    QObject::connect(shareAction->menu(), &QMenu::aboutToShow, shareAction, [shareAction] {
        for (QAction* entry : shareAction->menu()->actions())
            if (entry->text() == QStringLiteral("Mail"))
                entry->setVisible(QXShareManager::isMailDefaultApplication());
    });
}

void QXZevShareModel::clearShareMenu()
{
    QMenu* file = fileMenu();
    if (!file)
        return;
    for (qint64 tag : {kExportItemTag, kShareItemTag})
        if (QAction* item = qxmenu::itemWithTag(file, tag)) {
            // Removal takes effect at once, so a rebuild straight afterwards finds the tag free.
            // Deletion waits for the event loop, in case the item is still in use further up the
            // call.
            file->removeAction(item);
            item->deleteLater();
        }
}

void QXZevShareModel::validateMenu()
{
    QMenu* file = fileMenu();
    if (QAction* item = qxmenu::itemWithTag(file, kExportItemTag)) {
        const QList<QAction*> entries = item->menu() ? item->menu()->actions() : QList<QAction*>();
        // An export submenu that is empty, or whose first entry carries no data, counts as stale.
        // Both items are then dropped, and the call below builds new ones.
        if (entries.isEmpty() || !entries.first()->data().isValid())
            clearShareMenu();
    }
    createShareMenuIfNeeded();
    if (m_exportItem)
        m_exportItem->setEnabled(canExport());
    if (m_shareItem) {
        const auto model = activeMainModel();
        const auto state = model ? model->appState() : nullptr;
        // The share item follows the interface service's rule for the current mode, not canExport,
        // so the two items can differ.
        m_shareItem->setEnabled(state && QXUserInterfaceService::sharedInstance().enabled(kShareMark, state->currentMode()));
    }
}

QX2018ShareMenuController* QXZevShareModel::shareController()
{
    // Made on first use and then kept, so its handlers are set up once.
    if (!m_shareController) {
        m_shareController = std::make_unique<QX2018ShareMenuController>();
        std::weak_ptr<bool> alive = m_alive;
        m_shareController->setExportToImageCallback(whileAlive(alive, [this](const auto&) {
            if (const auto model = activeMainModel())
                model->exportToImage();
        }));
        configureShareMenuController(*m_shareController);
    }
    return m_shareController.get();
}

void QXZevShareModel::configureShareMenuController(QX2018ShareMenuController& controller)
{
    controller.setPrepareImagesHandler(shareAsyncPrepareImagesHandlerForImageType(QXImageDestination::TypeTIFF));
    controller.setPrepareImagesHandler(shareAsyncPrepareImagesHandlerForImageType(QXImageDestination::TypeJPEG),
                                       {QXShareManager::NSSharingServiceNameComposeEmail});
}

void QXZevShareModel::showSharePopupFromView(QWidget* view, std::function<void()> closeCallBack)
{
    createShareMenuIfNeeded();
    QX2018ShareMenuController* popup = shareController();
    // Set on each showing, since the controller is reused and would otherwise still hold the
    // previous caller's callback.
    popup->setCloseCallback(std::move(closeCallBack));
    popup->show(view);
}
