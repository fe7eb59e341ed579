/*
 * Keeps a batch's list of accepted images and fills it in the background. addURLs queues a job
 * whose parseUrls sorts the given files and folders with isUrlValidForBatch, appends the usable
 * ones to m_urls in one step and posts didFinishParsingUrls to the main thread, which tells the
 * delegate and runs the bracket step. The list, the delegate and the RAW handler each have their
 * own mutex because the job touches them too; the selection follows notifications and has none.
 * Jobs and posted calls hold the model weakly, so it may go while work is still waiting.
 */
#include "Classes/Batch/QXBatchPreviewModel.h"

#include "Classes/Batch/QXBatchHelper.h"
#include "Classes/Batch/QXBatchThreads.h"
#include "Classes/Document/QXCommonHelper.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXOperationQueue.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "QXCore/Services/ImageIO/QXImageSource.h"

#include <QDir>
#include <QFileInfo>

namespace {

QStringList lowerCased(const QStringList& list)
{
    QStringList lower;
    for (const QString& entry : list)
        lower << entry.toLower();
    return lower;
}

// Built on first use and then kept. The entries are lower case, so a suffix must be lowered before
// it is looked up here.
const QStringList& imageExtensions()
{
    static const QStringList extensions = lowerCased(QXCommonHelper::imageExtensions());
    return extensions;
}

// The extensions of the application's document types that are folders on disk.
const QStringList& packageExtensions()
{
    // Read once per process. Without the bundle key the list stays empty and no folder counts as a
    // package.
    static const QStringList extensions = [] {
        QStringList found;
        const QVariantList types = QXCommonHelper::mainBundleInfo().value(QStringLiteral("CFBundleDocumentTypes")).toList();
        for (const QVariant& type : types) {
            const QVariantMap entry = type.toMap();
            if (entry.value(QStringLiteral("LSTypeIsPackage")).toBool())
                for (const QVariant& extension : entry.value(QStringLiteral("CFBundleTypeExtensions")).toList())
                    found << extension.toString().toLower();
        }
        return found;
    }();
    return extensions;
}

// Judges by the name alone, so callers first check that the entry is a folder. The suffix is what
// follows the last dot; a folder without one is an ordinary folder.
bool isPackage(const QFileInfo& folder)
{
    const QString suffix = folder.suffix().toLower();
    return !suffix.isEmpty() && packageExtensions().contains(suffix);
}

} // namespace

std::shared_ptr<QXBatchPreviewModel> QXBatchPreviewModel::create()
{
    // The private constructor rules out make_shared, and the observer can be set only once a
    // shared_ptr exists to take the weak pointer from. A strong capture would keep the model alive
    // through its own observer.
    std::shared_ptr<QXBatchPreviewModel> model(new QXBatchPreviewModel);
    std::weak_ptr<QXBatchPreviewModel> weak = model;
    model->m_selectionObserver = QXNotificationObserver(QXBatchCellSelected, nullptr, [weak](const QXNotification& note) {
        const auto self = weak.lock();
        const QUrl url = note.userInfo.value(kUrlKey).toUrl();
        if (!self || url.isEmpty())
            return;
        // The selection is a set, so a repeated notice for the same URL changes nothing. The URL
        // is not checked against the list.
        if (note.userInfo.value(kSelectedKey).toBool())
            self->m_selection.insert(url);
        else
            self->m_selection.remove(url);
    });
    return model;
}

QXBatchPreviewModel::QXBatchPreviewModel() = default;

QXBatchPreviewModel::~QXBatchPreviewModel() = default;

void QXBatchPreviewModel::setDelegate(QXBatchPreviewModelDelegate* delegate)
{
    std::lock_guard lock(m_delegateMutex);
    m_delegate = delegate;
}

void QXBatchPreviewModel::setUnsupportedRawHandler(RawHandler handler)
{
    std::lock_guard lock(m_handlerMutex);
    m_rawHandler = std::move(handler);
}

// The mutex is held during the call, so setDelegate(nullptr) returns only after a running call has
// ended and the owner may then go. The mutex is not recursive: a delegate method must not call
// setDelegate, removeURLs or anything else that comes back here on the same thread.
template <typename Call> void QXBatchPreviewModel::tellDelegate(Call call)
{
    std::lock_guard lock(m_delegateMutex);
    if (m_delegate)
        call(*m_delegate);
}

QXOperationQueue& QXBatchPreviewModel::urlParsingQueue()
{
    if (!m_queue)
        m_queue = std::make_unique<QXOperationQueue>(QStringLiteral("urlParsingQueue"));
    return *m_queue;
}

QList<QUrl> QXBatchPreviewModel::URLs() const
{
    std::lock_guard lock(m_urlsMutex);
    return m_urls;
}

// Compares paths only, so two URLs that differ in scheme or query count as the same file. It sees
// what parseUrls has already appended, not what a running job has gathered.
bool QXBatchPreviewModel::urlAlreadyAdded(const QUrl& url) const
{
    const QString path = url.path();
    std::lock_guard lock(m_urlsMutex);
    return std::any_of(m_urls.cbegin(), m_urls.cend(), [&](const QUrl& listed) { return listed.path() == path; });
}

// Gives two answers that callers read together. True comes with Usable or Folder; false with
// Refused or Raw names the reason, while false with Usable (already listed) or Folder (a package)
// means the entry is passed over without a report.
bool QXBatchPreviewModel::isUrlValidForBatch(const QUrl& url, quint64* fileType) const
{
    const auto kind = [&](quint64 value) {
        if (fileType)
            *fileType = value;
    };
    kind(Refused);
    const QFileInfo info(url.toLocalFile());
    if (!info.exists())
        return false;
    if (info.isDir()) {
        kind(Folder);
        return !isPackage(info);
    }
    if (!imageExtensions().contains(info.suffix().toLower()))
        return false;
    // Tested before the file is opened, which spares reading images that are already listed.
    if (urlAlreadyAdded(url)) {
        kind(Usable);
        return false;
    }
    const auto source = QXImageSource::createWithPath(info.filePath());
    if (!source)
        return false;
    // An incomplete image keeps the Refused set at the top, so a half-copied file is reported as
    // invalid.
    bool valid = source->isComplete();
    if (valid) {
        kind(Usable);
        bool hasRawHandler = false;
        {
            std::lock_guard lock(m_handlerMutex);
            hasRawHandler = bool(m_rawHandler);
        }
        if (hasRawHandler) {
            // RAW is told by the type identifier, not the extension: "public.camera-raw-image"
            // contains "raw". Without a handler this test is skipped and RAW files pass as Usable.
            const bool raw = source->typeIdentifier().contains(QStringLiteral("raw"));
            valid = !raw;
            kind(raw ? Raw : Usable);
        }
    }
    // Comes last so that it overrides the kinds set above: a CMYK or Lab image is Refused even
    // when it is complete.
    const QString model = source->properties().value_or(QVariantMap()).value(qximageproperty::ColorModel).toString();
    if (model == qximageproperty::ColorModelCMYK || model == qximageproperty::ColorModelLab) {
        kind(Refused);
        valid = false;
    }
    return valid;
}

void QXBatchPreviewModel::addURLs(const QList<QUrl>& urls, bool includeSubfolders)
{
    // Set before the job is queued, so a cancelProcessingAndClearPhotos right after this call
    // already sees a parse under way.
    m_parsingURLs = true;
    std::weak_ptr<QXBatchPreviewModel> weak = weak_from_this();
    urlParsingQueue().addOperation([weak, urls, includeSubfolders] {
        if (auto self = weak.lock()) {
            self->parseUrls(urls, includeSubfolders);
            qxReleaseOnMain(std::move(self));
        }
    });
}

// Files come before subfolders, by name: with b.jpg, c.jpg and a folder a, the list gets b.jpg,
// c.jpg and then the contents of a. Unusable files found here are dropped silently; parseUrls
// reports just those given directly.
void QXBatchPreviewModel::walkFolder(const QString& folder, bool includeSubfolders, QList<QUrl>& accepted,
                                     QList<QUrl>& raws) const
{
    // Hidden entries are never listed; packages are files here, never walked into.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                                              QDir::Name | QDir::DirsLast);
    for (const QFileInfo& entry : entries) {
        const QUrl url = QUrl::fromLocalFile(entry.absoluteFilePath());
        if (entry.isDir() && !isPackage(entry)) {
            if (includeSubfolders)
                walkFolder(entry.absoluteFilePath(), true, accepted, raws);
            continue;
        }
        if (entry.isDir())
            continue;
        if (!QXBatchHelper::validateSizeForPath(entry.absoluteFilePath()))
            continue;
        quint64 kind = Refused;
        const bool valid = isUrlValidForBatch(url, &kind);
        if (valid && kind == Usable)
            accepted.append(url);
        else if (kind == Raw)
            raws.append(url);
    }
}

void QXBatchPreviewModel::parseUrls(const QList<QUrl>& urls, bool includeSubfolders)
{
    std::weak_ptr<QXBatchPreviewModel> weak = weak_from_this();
    // The end of an earlier job clears this flag on the main thread, so it is raised again there
    // when the next job starts.
    qxdispatch::asyncMain(whileAlive(weak, [](const auto& self) { self->m_parsingURLs = true; }));
    QList<QUrl> accepted, raws;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        if (!QXBatchHelper::validateSizeForPath(path))
            continue;
        quint64 kind = Refused;
        const bool valid = isUrlValidForBatch(url, &kind);
        if (valid && kind == Usable)
            accepted.append(url);
        else if (valid && kind == Folder)
            walkFolder(path, includeSubfolders, accepted, raws);
        else if (!valid && kind == Refused)
            tellDelegate([&](QXBatchPreviewModelDelegate& delegate) { delegate.batchPreviewModelFoundInvalidFile(*this, path); });
        else if (!valid && kind == Raw)
            raws.append(url);
    }
    RawHandler handler;
    {
        std::lock_guard lock(m_handlerMutex);
        // Copied so that the handler runs without the mutex held; it may then set another handler
        // without blocking itself.
        handler = m_rawHandler;
    }
    if (!raws.isEmpty() && handler)
        handler(raws);
    {
        // One append under the lock: readers see the list either without this addition or with all
        // of it.
        std::lock_guard lock(m_urlsMutex);
        m_urls.append(accepted);
    }
    // Posted even when nothing was accepted, because the flag is cleared and the delegate told
    // there.
    qxdispatch::asyncMain(whileAlive(weak, [](const auto& self) { self->didFinishParsingUrls(); }));
}

void QXBatchPreviewModel::didFinishParsingUrls()
{
    // Raised before the other flag drops, so the two never both read false between the URL parse
    // and the end of the bracket step.
    m_parsingBrackets = true;
    m_parsingURLs = false;
    tellDelegate([&](QXBatchPreviewModelDelegate& delegate) { delegate.batchPreviewModelDidChange(*this); });
    tellDelegate([&](QXBatchPreviewModelDelegate& delegate) { delegate.batchPreviewModelDidFinishLoadURLs(*this); });
    std::weak_ptr<QXBatchPreviewModel> weak = weak_from_this();
    parseBracketsWithCompletion(whileAlive(weak, [](const auto& self) {
        self->m_parsingBrackets = false;
        self->tellDelegate([&](QXBatchPreviewModelDelegate& delegate) { delegate.batchPreviewModelDidChange(*self); });
        self->tellDelegate(
            [&](QXBatchPreviewModelDelegate& delegate) { delegate.batchPreviewModelDidFinishParseBrackets(*self); });
    }));
}

// Forms nothing; it puts the completion on a later main-thread turn, so the caller returns before
// it runs. An empty completion is ignored.
void QXBatchPreviewModel::parseBracketsWithCompletion(std::function<void()> completion)
{
    if (completion)
        qxdispatch::asyncMain(std::move(completion));
}

void QXBatchPreviewModel::removeURLs(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls)
        m_selection.remove(url);
    {
        // The lock ends before the delegate is told, since a delegate that reads URLs() takes the
        // same mutex.
        std::lock_guard lock(m_urlsMutex);
        for (const QUrl& url : urls)
            m_urls.removeAll(url);
    }
    removeURLsFromBrackets(urls);
    tellDelegate([&](QXBatchPreviewModelDelegate& delegate) { delegate.batchPreviewModelDidChange(*this); });
}

void QXBatchPreviewModel::clearPhotos()
{
    std::weak_ptr<QXBatchPreviewModel> weak = weak_from_this();
    qxdispatch::asyncMain(whileAlive(weak, [](const auto& self) {
        {
            std::lock_guard lock(self->m_urlsMutex);
            self->m_urls.clear();
        }
        self->tellDelegate([&](QXBatchPreviewModelDelegate& delegate) { delegate.batchPreviewModelDidChange(*self); });
    }));
}

void QXBatchPreviewModel::cancelProcessingAndClearPhotos()
{
    if (!m_parsingURLs && !m_parsingBrackets)
        clearPhotos();
}

void QXBatchPreviewModel::clearUrlParsingQueue()
{
    if (!m_queue)
        return;
    // Waiting jobs go; one that has started finishes and reports.
    m_queue->setSuspended(true);
    // Suspended first so that no waiting job can start while the others are being cancelled;
    // resumed afterwards so that later additions run.
    m_queue->cancelAllOperations();
    m_queue->setSuspended(false);
}
