#pragma once

#include "Platform/QXNotificationObserver.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QXBatchPreviewModel;
class QXOperationQueue;

// What the images page hears from its list. Every method is optional.
class QXBatchPreviewModelDelegate {
public:
    virtual ~QXBatchPreviewModelDelegate() = default;
    // The list changed; main thread.
    virtual void batchPreviewModelDidChange(QXBatchPreviewModel&) {}
    // A file given directly cannot be used; on the parse job's thread.
    virtual void batchPreviewModelFoundInvalidFile(QXBatchPreviewModel&, const QString& path) { (void)path; }
    // The URL parse of one addition ended; main thread.
    virtual void batchPreviewModelDidFinishLoadURLs(QXBatchPreviewModel&) {}
    // The bracket parse ended; main thread.
    virtual void batchPreviewModelDidFinishParseBrackets(QXBatchPreviewModel&) {}
};

// The images of one batch: the accepted files in order, the selection, and the
// background parse that turns chosen files and folders into entries. Brackets are
// never formed. Called on the main thread.
class QXBatchPreviewModel : public std::enable_shared_from_this<QXBatchPreviewModel> {
public:
    static inline const QString QXBatchCellSelected = QStringLiteral("QXBatchCellSelected");
    static inline const QString kSelectedKey = QStringLiteral("selected");
    static inline const QString kUrlKey = QStringLiteral("url");

    // The acceptance test's kind of file.
    enum FileType : quint64 { Usable = 0, Raw = 1, Folder = 2, Refused = 3 };
    using RawHandler = std::function<void(const QList<QUrl>& urls)>;

    static std::shared_ptr<QXBatchPreviewModel> create();
    ~QXBatchPreviewModel();
    QXBatchPreviewModel(const QXBatchPreviewModel&) = delete;
    QXBatchPreviewModel& operator=(const QXBatchPreviewModel&) = delete;

    // Not owned; the owner clears it before it goes.
    void setDelegate(QXBatchPreviewModelDelegate* delegate);
    // When set, RAW files are refused and handed over once per addition (on the job's thread).
    void setUnsupportedRawHandler(RawHandler handler);

    // One parse job; returns at once.
    void addURLs(const QList<QUrl>& urls, bool includeSubfolders);
    void removeURLs(const QList<QUrl>& urls);
    // Empties the list on a later turn; the selection stays.
    void clearPhotos();
    // Clears only when no parse runs.
    void cancelProcessingAndClearPhotos();
    // Cancels waiting jobs; a running one finishes and reports.
    void clearUrlParsingQueue();

    bool isUrlValidForBatch(const QUrl& url, quint64* fileType = nullptr) const;
    bool urlAlreadyAdded(const QUrl& url) const;

    QList<QUrl> URLs() const;
    QList<QUrl> selectedURLs() const { return m_selection.values(); }
    QList<QList<QUrl>> brackets() const { return {}; }
    bool useBrackets() const { return false; }
    bool isToneMappingOn() const { return false; }
    bool parsingURLs() const { return m_parsingURLs; }
    bool parsingBrackets() const { return m_parsingBrackets; }

    // The bracket edits carry no behaviour: brackets are never formed.
    void moveURL(const QUrl&, qint64) {}
    void createBracketAbove(qint64, const QUrl&) {}
    void createBracketBelow(qint64, const QUrl&) {}
    void removeURLsFromBrackets(const QList<QUrl>&) {}
    void parseBracketsWithCompletion(std::function<void()> completion);

private:
    QXBatchPreviewModel();
    QXOperationQueue& urlParsingQueue();
    void parseUrls(const QList<QUrl>& urls, bool includeSubfolders);
    void walkFolder(const QString& folder, bool includeSubfolders, QList<QUrl>& accepted, QList<QUrl>& raws) const;
    void notifyInvalidFile(const QString& path);
    void didFinishParsingUrls();
    template <typename Call> void tellDelegate(Call call);

    mutable std::mutex m_urlsMutex;
    QList<QUrl> m_urls;
    QSet<QUrl> m_selection; // main thread
    std::mutex m_delegateMutex;
    QXBatchPreviewModelDelegate* m_delegate = nullptr;
    mutable std::mutex m_handlerMutex;
    RawHandler m_rawHandler;
    std::atomic<bool> m_parsingURLs = false;
    std::atomic<bool> m_parsingBrackets = false;
    std::unique_ptr<QXOperationQueue> m_queue;
    QXNotificationObserver m_selectionObserver;
};
