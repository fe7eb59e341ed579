/*
 * Holds the state of one opened image and makes the objects that work on it when they are first
 * asked for. Getters create a service through the injector or an installed factory and keep it,
 * while setters that replace shared state post a notification with the document as its sender. The
 * history decides whether the document counts as changed: own-history level notifications lead to
 * updateChangeCount(), and an alternate history takes the own one's place in historyManager()
 * while it is set. Image data such as the preview, URL and properties is cached and dropped when
 * its source changes. The document must already be owned by a shared_ptr when setUp() or a getter
 * that hands the document to a service runs.
 */
#include "QXDocument.h"

#include "Classes/Document/Export/QXDocumentExportService.h"
#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXDocumentCommandsProtocol.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIValidatorProtocol.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManager.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Creation-ordered list shared by every document in the process. Weak pointers keep the list from
// prolonging a document's life, so entries can expire and must be locked before use.
std::vector<std::weak_ptr<QXDocument>>& liveDocuments()
{
    static std::vector<std::weak_ptr<QXDocument>> documents;
    return documents;
}

QXDocument::WrapperFactory& wrapperFactory()
{
    static QXDocument::WrapperFactory factory;
    return factory;
}

QXDocument::MainViewControllerFactory& mainViewControllerFactory()
{
    static QXDocument::MainViewControllerFactory factory;
    return factory;
}

// Used only when the preview has to be read from the original file; a processed thumbnail keeps
// its own size.
constexpr int kPreviewThumbnailSize = 100;

} // namespace

QXDocument::QXDocument() = default;

QXDocument::~QXDocument()
{
    // Observers go before the queue is cancelled, so a notification posted during the cancellation
    // finds none of these handlers on a document being destroyed.
    m_transitObservers.clear();
    m_processorObservers.clear();
    m_historyObservers.clear();
    if (m_imageProcessor)
        m_imageProcessor->cancelProcessingQueue();
}

void QXDocument::setUp()
{
    auto& documents = liveDocuments();
    // Expired entries are dropped on each registration, which keeps the list from growing as
    // documents come and go. remove_if keeps the order of the rest, and openDocuments() relies on
    // that for oldest first.
    documents.erase(std::remove_if(documents.begin(), documents.end(), [](const auto& weak) { return weak.expired(); }),
                    documents.end());
    // weak_from_this() is empty until a shared_ptr owns the object, which is why create() calls
    // setUp() after construction and the constructor does not register.
    documents.push_back(weak_from_this());
}

std::vector<std::shared_ptr<QXDocument>> QXDocument::openDocuments()
{
    std::vector<std::shared_ptr<QXDocument>> answer;
    for (const auto& weak : liveDocuments()) {
        // A closed document may still be alive because someone holds it, so both conditions are
        // checked. The returned shared pointers keep the documents alive while the caller walks
        // the list.
        if (auto document = weak.lock(); document && !document->isClosed())
            answer.push_back(document);
    }
    return answer;
}

void QXDocument::setImageProcessorWrapperFactory(WrapperFactory factory)
{
    wrapperFactory() = std::move(factory);
}

void QXDocument::setMainViewControllerFactory(MainViewControllerFactory factory)
{
    mainViewControllerFactory() = std::move(factory);
}

void QXDocument::post(const QString& name, const QVariantMap& userInfo)
{
    QXNotificationCenter::defaultCenter().post(name, documentObject(), userInfo);
}

QString QXDocument::applicationName()
{
    return QXServiceUtils::applicationName();
}

QString QXDocument::transitToken(const char* operation, int line)
{
    return QStringLiteral("[QXDocument %1]:%2").arg(QString::fromLatin1(operation)).arg(line);
}

// ---- objects

std::shared_ptr<QXAppStateService> QXDocument::appState()
{
    if (!m_appState) {
        auto made = QXInjectorService::shared().makeInstanceByProtocol<QXAppStateProtocol>();
        // If the injector's object is of another class, the cast gives null, nothing is stored,
        // and the next call tries again. The delegate is set just once, when the service is first
        // kept.
        m_appState = std::dynamic_pointer_cast<QXAppStateService>(made);
        if (m_appState)
            m_appState->setDelegate(this);
    }
    return m_appState;
}

void QXDocument::setImageProcessor(const std::shared_ptr<QXRavxProcessor>& processor)
{
    if (processor == m_imageProcessor)
        return;
    m_imageProcessor = processor;
    // The wrapper is replaced before the processor notification goes out, so listeners of that
    // notification find a matching pair. They hear two notifications in order: wrapper first, then
    // processor. Without a processor or an installed factory the wrapper becomes null.
    setImageProcessorWrapper(processor && wrapperFactory() ? wrapperFactory()(processor) : nullptr);
    post(QXDocumentNotification::didChangeImageProcessor());
}

void QXDocument::setImageProcessorWrapper(const std::shared_ptr<QXImageProcessorViewModel>& wrapper)
{
    // Posted also for a null wrapper: the old one no longer follows the new processor.
    m_imageProcessorWrapper = wrapper;
    post(QXDocumentNotification::didChangeImageProcessorWrapper());
}

// The alternate history wins while it is set. Code that must reach the document's own history
// whatever the alternate is uses m_historyManager or ownHistory() instead.
std::shared_ptr<QXHistoryManagerProtocol> QXDocument::historyManager()
{
    if (m_alternateHistoryManager)
        return m_alternateHistoryManager;
    return ownHistory();
}

std::shared_ptr<QXHistoryManagerProtocol> QXDocument::ownHistory()
{
    if (!m_historyManager) {
        m_historyManager = newHistoryManager();
        // Observing starts here because a lazily made history does not pass through
        // setHistoryManager(); without this call its level changes would not update the dirty
        // flag.
        observeOwnHistory();
    }
    return m_historyManager;
}

void QXDocument::setHistoryManager(const std::shared_ptr<QXHistoryManagerProtocol>& manager)
{
    if (manager == m_historyManager)
        return;
    m_historyManager = manager;
    // Observers move to the new manager before the notification, so a listener that changes its
    // level at once is already followed.
    observeOwnHistory();
    post(QXDocumentNotification::QXMainModelDidChangeHistoryManagerNotification);
}

void QXDocument::observeOwnHistory()
{
    // The dirty flag follows the own history's level and saved level.
    m_historyObservers.clear();
    if (!m_historyManager)
        return;
    // The handler holds the document weakly, so observing does not keep it alive. Both observers
    // name the own history as sender, so level changes in an alternate or another document's
    // history do not come here.
    const auto changed = whileAlive(
        weak_from_this(), [](const auto& self, const QXNotification&) { self->updateChangeCount(); });
    m_historyObservers.emplace_back(kQXHistoryCurrentLevelDidChangeNotification, m_historyManager.get(), changed);
    m_historyObservers.emplace_back(kQXHistoryLastSavedLevelDidChangeNotification, m_historyManager.get(), changed);
}

std::shared_ptr<QXHistoryManagerProtocol> QXDocument::newHistoryManager()
{
    auto history = QXInjectorService::shared().makeInstanceByProtocol<QXHistoryManagerProtocol>();
    // A full-size picture's file (an erase, a merge, a denoise) is made off the user's wait.
    if (const auto manager = std::dynamic_pointer_cast<QXHistoryManager>(history))
        manager->setWritesResourcesInBackground(true);
    return history;
}

void QXDocument::setAlternateHistoryManager(const std::shared_ptr<QXHistoryManagerProtocol>& manager)
{
    if (manager == m_alternateHistoryManager)
        return;
    m_alternateHistoryManager = manager;
    // The same notification as for the own history, since in both cases the answer of
    // historyManager() has changed. The own history stays in place and observed, and setting null
    // brings it back.
    post(QXDocumentNotification::QXMainModelDidChangeHistoryManagerNotification);
}

QWidget* QXDocument::mainViewController()
{
    // m_mainViewController is a QPointer: it turns null when the widget is destroyed, and the next
    // call then makes a new one. With no factory installed the answer is null.
    if (!m_mainViewController && mainViewControllerFactory())
        m_mainViewController = mainViewControllerFactory()(*this);
    return m_mainViewController.data();
}

std::shared_ptr<QXUIValidatorProtocol> QXDocument::validator()
{
    // Only a non-null validator is kept, so a failed creation is tried again on the next call.
    // reaction() and documentCommands() work the same way.
    if (!m_validator)
        m_validator = QXInjectorService::shared().makeInstanceByProtocol<QXUIValidatorProtocol>(shared_from_this());
    return m_validator;
}

std::shared_ptr<QXUIReactionProtocol> QXDocument::reaction()
{
    if (!m_reaction)
        m_reaction = QXInjectorService::shared().makeInstanceByProtocol<QXUIReactionProtocol>(shared_from_this());
    return m_reaction;
}

std::shared_ptr<QXDocumentCommandsProtocol> QXDocument::documentCommands()
{
    if (!m_documentCommands)
        m_documentCommands
            = QXInjectorService::shared().makeInstanceByProtocol<QXDocumentCommandsProtocol>(shared_from_this());
    return m_documentCommands;
}

std::shared_ptr<QXExportServiceProtocol> QXDocument::exportService()
{
    if (!m_exportService) {
        m_exportService = QXInjectorService::shared().makeInstanceByProtocol<QXExportServiceProtocol>(shared_from_this());
        // Until the export area registers its service, the document's own renderer does the job.
        if (!m_exportService)
            m_exportService = std::make_shared<QXDocumentExportService>(shared_from_this());
    }
    // Whichever service was obtained first is kept for later calls, the fallback included.
    return m_exportService;
}

void QXDocument::reactionMark(qint64 mark)
{
    if (auto dispatcher = reaction())
        dispatcher->reactionMark(mark);
}

void QXDocument::cancelAllOperations()
{
    if (m_imageProcessor)
        QXRavxProcessor::cancelImageReader();
}

// ---- history and change state

void QXDocument::runBlockWithoutHistoryRegistration(const std::function<void()>& block)
{
    historyManager()->setDisableHistoryRegistration(true);
    if (block)
        block();
    historyManager()->setDisableHistoryRegistration(false);
}

bool QXDocument::hasChanges()
{
    // Asking about changes must not create a history, so a document without its own one is simply
    // unchanged.
    if (!m_historyManager)
        return false;
    const auto history = historyManager();
    // Levels are compared for inequality, not order: with the saved level at 3, both 5 and 2 count
    // as changed, and returning to 3 makes the document unchanged again.
    return history->currentLevelOfHistory() != history->lastSavedLevel();
}

void QXDocument::resetChanges()
{
    const auto history = historyManager();
    // Makes the present level the saved one without touching the history's steps; hasChanges() is
    // false right after.
    history->setLastSavedLevel(history->currentLevelOfHistory());
    updateChangeCount();
}

bool QXDocument::isDocumentEdited()
{
    // In plug-in mode the document reports itself as unedited, whatever its history says.
    if (QXSPluginModeManager::sharedManager().isPluginMode())
        return false;
    return hasChanges();
}

// ---- images

void QXDocument::setProcessedThumbnail(const std::shared_ptr<QXImageProtocol>& thumbnail)
{
    if (thumbnail == m_processedThumbnail)
        return;
    m_processedThumbnail = thumbnail;
    // The preview is derived from the thumbnail, so it is cleared before listeners are told; a
    // listener that asks for it gets one made from the new thumbnail.
    m_preview = QImage();
    post(QXDocumentNotification::kQXProcessedThumbnailDidChange);
}

QImage QXDocument::preview()
{
    // The processed thumbnail comes first, turned by the processor's orientation when it is a
    // QXIPImage and taken as it is otherwise. Without one, a small JPEG thumbnail is read from the
    // original file. A null result is not remembered as an answer, so the next call tries again.
    if (m_preview.isNull()) {
        if (m_processedThumbnail) {
            const auto image = std::dynamic_pointer_cast<QXIPImage>(m_processedThumbnail);
            const quint64 orientation = m_imageProcessor ? m_imageProcessor->orientation() : 1;
            m_preview = image ? QXIPImage::imageByApplyingOrientation(image, orientation)->image()
                              : m_processedThumbnail->image();
        } else if (!originalImageURL().isEmpty()) {
            m_preview = QXImageUtils::thumbnailJPEGFromImageAtPath(originalImageURL().toLocalFile(), kPreviewThumbnailSize);
        }
    }
    return m_preview;
}

QUrl QXDocument::originalImageURL()
{
    if (m_originalImageURL.isEmpty() && !m_originalImagePath.isEmpty())
        m_originalImageURL = QUrl::fromLocalFile(m_originalImagePath);
    return m_originalImageURL;
}

void QXDocument::setOriginalImagePath(const QString& path)
{
    if (path == m_originalImagePath)
        return;
    m_originalImagePath = path;
    // The URL and the properties follow the path; both are made again on their next request.
    m_originalImageURL = QUrl();
    m_imageProperties.reset();
}

void QXDocument::setOriginalImageName(const QString& name)
{
    if (name == m_originalImageName)
        return;
    m_originalImageName = name;
    post(QXDocumentNotification::kQXMainModelOriginalImageNameDidChange);
}

std::optional<QVariantMap> QXDocument::imageProperties()
{
    // Nothing is returned only while there is no original image. A file whose properties can't be
    // read is cached as an empty map and is not read again until the path changes.
    if (!m_imageProperties) {
        if (originalImageURL().isEmpty())
            return std::nullopt;
        QVariantMap properties = QXImageUtils::imagePropertiesAtPath(originalImageURL().toLocalFile()).value_or(QVariantMap());
        if (!properties.isEmpty()) {
            // Orientation can stand both at the top level and inside the {TIFF} group, so it is
            // removed from both. The group is a copy taken out of the map and has to be inserted
            // again for the removal to count.
            properties.remove(QStringLiteral("Orientation"));
            QVariantMap tiff = properties.value(QStringLiteral("{TIFF}")).toMap();
            tiff.remove(QStringLiteral("Orientation"));
            properties.insert(QStringLiteral("{TIFF}"), tiff);
        }
        m_imageProperties = properties;
    }
    return m_imageProperties;
}

QUrl QXDocument::cachedUrlForPath(const QString& path)
{
    const auto history = historyManager();
    if (!history)
        return QUrl::fromLocalFile(path);
    // An already cached path is preferred; only when there is none is the history asked to update
    // its cache. If that also gives nothing, the given path itself is used, so the caller gets a
    // URL in each case.
    if (const auto cached = history->cachedPathForTextureWithPath(path))
        return QUrl::fromLocalFile(*cached);
    if (const auto updated = history->updateCacheTextureWithPath(path))
        return QUrl::fromLocalFile(*updated);
    return QUrl::fromLocalFile(path);
}

QUrl QXDocument::cachedUrlForUrl(const QUrl& url)
{
    return cachedUrlForPath(url.toLocalFile());
}

QUrl QXDocument::lastSavedFileDirectoryURL()
{
    if (!m_lastSavedFileDirectoryURL) {
        const QString path = QXUserDefaults::standard().stringForKey(kQXLastSavedFileDirectoryKey);
        // A missing setting is not cached, so the defaults are read again on the next call.
        if (path.isEmpty())
            return QUrl();
        m_lastSavedFileDirectoryURL = QUrl::fromLocalFile(path);
    }
    return *m_lastSavedFileDirectoryURL;
}

void QXDocument::setLastSavedFileDirectoryURL(const QUrl& url)
{
    m_lastSavedFileDirectoryURL = url;
    if (url.isEmpty()) {
        // An empty URL means forget the folder: the cached value and the stored key go together,
        // or the getter would bring the old folder back from the defaults.
        m_lastSavedFileDirectoryURL.reset();
        QXUserDefaults::standard().remove(kQXLastSavedFileDirectoryKey);
    } else {
        QXUserDefaults::standard().setValue(kQXLastSavedFileDirectoryKey, url.toLocalFile());
    }
}

std::optional<QList<qint64>> QXDocument::indexPathForLayer(const std::shared_ptr<QXIPLayer>& layer) const
{
    if (!layer || !m_imageProcessor)
        return std::nullopt;
    QList<qint64> path;
    std::shared_ptr<QXIPLayer> current = layer;
    // Climbs from the layer to its top-level ancestor, noting the position at each step. For the
    // third sublayer of the second top-level layer, the loop appends 2, the final lookup appends
    // 1, and the result is {2, 1}. A layer its parent doesn't list, or an ancestor the processor
    // doesn't list, ends the search with nothing.
    while (const auto parent = std::dynamic_pointer_cast<QXIPLayer>(current->parent())) {
        const auto siblings = parent->subLayers();
        const auto found = std::find(siblings.begin(), siblings.end(), std::static_pointer_cast<QXLayerProtocol>(current));
        if (found == siblings.end())
            return std::nullopt;
        path.append(qint64(found - siblings.begin()));
        current = parent;
    }
    const auto top = m_imageProcessor->layers();
    const qint64 index = top.indexOf(current);
    if (index < 0)
        return std::nullopt;
    path.append(index);
    return path;
}

void QXDocument::close()
{
    if (isClosed())
        return;
    // Only the own history is cleared, and none is created just for that. The isClosed() check
    // above makes a second close() do nothing.
    if (m_historyManager)
        m_historyManager->clearHistory();
    QXPlatformDocument::close();
}

// ---- commands and menus: answered by the commands object once one can be made

template <typename Result, typename Call> Result QXDocument::forwardCommand(Result none, Call call)
{
    // `none` is the answer while no commands object can be made: false, a null menu or an empty
    // list. Since documentCommands() keeps no failure, a later call can still succeed.
    if (const auto commands = documentCommands())
        return call(*commands);
    return none;
}

bool QXDocument::validateMenuItem(QAction* item)
{
    // The rules live with the document's commands; nothing runs a command without them.
    return forwardCommand<bool>(false, [item](auto& commands) { return commands.validateDocumentMenuItem(item); });
}

void QXDocument::rasterizeLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    if (const auto commands = documentCommands())
        commands->rasterizeLayer(layer);
}

std::shared_ptr<QXSuperMenu> QXDocument::editMaskMenuForLayer(const std::shared_ptr<QXIPLayer>& layer, qint64 type)
{
    return forwardCommand<std::shared_ptr<QXSuperMenu>>(nullptr, [&](auto& c) { return c.editMaskMenuForLayer(layer, type); });
}

std::shared_ptr<QXSuperMenu> QXDocument::maskMenuForSubbar()
{
    return forwardCommand<std::shared_ptr<QXSuperMenu>>(nullptr, [](auto& c) { return c.maskMenuForSubbar(); });
}

std::shared_ptr<QXSuperMenu> QXDocument::brushMenuForSubbar()
{
    return forwardCommand<std::shared_ptr<QXSuperMenu>>(nullptr, [](auto& c) { return c.brushMenuForSubbar(); });
}

std::shared_ptr<QXSuperMenu> QXDocument::pluginsMenuWithType(qint64 type)
{
    return forwardCommand<std::shared_ptr<QXSuperMenu>>(nullptr, [&](auto& c) { return c.pluginsMenuWithType(type); });
}

QList<qint64> QXDocument::pluginMenuTags()
{
    return forwardCommand<QList<qint64>>({}, [](auto& c) { return c.pluginMenuTags(); });
}
