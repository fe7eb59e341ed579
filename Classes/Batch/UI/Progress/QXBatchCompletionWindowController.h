#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;

// The sheet at the end of a run: done (with or without failures) or cancelled, a way back
// to the editor and, when every output shares one folder, a way to that folder.
class QXBatchCompletionWindowController : public QDialog {
public:
    enum Type : quint64 { Completed = 0, Canceled = 1 };
    static inline const QString kCompletedText = QStringLiteral("Batch completed successfully");
    static inline const QString kCompletedWithFailuresText = QStringLiteral("Batch completed with %ld failures");
    static inline const QString kCompletedWithOneFailureText = QStringLiteral("Batch completed with 1 failure");
    static inline const QString kCanceledText = QStringLiteral("Batch processing has been canceled");
    static inline const QString kBackTitle = QStringLiteral("Back to Zevrane");
    static inline const QString kShowInFinderTitle = QStringLiteral("Show in Folder");
    using FolderOpener = std::function<void(const QString& folder)>;

    explicit QXBatchCompletionWindowController(QWidget* parent);

    void setDestinationPaths(const QStringList& paths) { m_destinationPaths = paths; }
    QStringList destinationPaths() const { return m_destinationPaths; }
    quint64 type() const { return m_type; }
    qint64 failureCount() const { return m_failures; }
    // Shown window-modal over `parent`; `completion` runs when the sheet has ended.
    void showInWindow(quint64 type, qint64 failures, std::function<void()> completion);
    QString completionText() const;
    QPushButton* showInFinderButton() const { return m_showInFinder; }
    QPushButton* backButton() const { return m_back; }

    void onOkButton();
    void onShowInFinder();
    // The one folder of all destinations, or nothing when they differ or there are none.
    static QString commonOutputFolder(const QStringList& paths);
    void openOutputFolderIfNeeded();
    // Tests replace the file manager.
    static void setFolderOpenerForTesting(FolderOpener opener);

private:
    void configure();
    quint64 m_type = Completed;
    qint64 m_failures = 0;
    QStringList m_destinationPaths;
    QLabel* m_icon;
    QLabel* m_text;
    QPushButton* m_showInFinder;
    QPushButton* m_back;
};
