#pragma once

#include "Classes/Batch/UI/Progress/QXZevraneBatchProcessFailedPathCell.h"
#include "Platform/QXError.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
#include "Classes/Batch/UI/Progress/QXBatchCompletionWindowController.h"
class QXZevraneBatchProcessingController;
class QXZevraneBatchProgressIndicator;

// The third page of the batch window: runs the batch, shows the output path and the
// current picture, counts the items, asks after each failure whether to go on, and ends
// with the completion sheet and, when files were left, the list of them.
class QXZevraneBatchProcessViewController : public QWidget, public QXZevraneBatchProcessFailedPathCellDelegate {
public:
    static inline const QString kContinueTitle = QStringLiteral("Continue");
    static inline const QString kStopTitle = QStringLiteral("Stop");
    // Answers the failure question; tests replace the alert. True means stop.
    using FailurePrompt = std::function<bool(QWidget* window, const QXError& error)>;

    explicit QXZevraneBatchProcessViewController(QWidget* parent = nullptr);
    ~QXZevraneBatchProcessViewController() override;

    void setProcessingController(std::shared_ptr<QXZevraneBatchProcessingController> controller);
    std::shared_ptr<QXZevraneBatchProcessingController> processingController() const { return m_controller; }
    // Called with YES when the window may go back to its first page and close.
    void setCompletionHandler(std::function<void(bool)> handler) { m_completionHandler = std::move(handler); }
    static void setFailurePromptForTesting(FailurePrompt prompt);

    void startProcessing();
    // The window closes during a run: cancel, then finish at once.
    void closeButtonPressed();
    void cancelButtonPressed();
    void okButtonPressed();
    void failedPathsOkButtonPressed();
    void showCompletionView(bool finished);
    void updateMainImage(const QImage& image);
    static QSizeF aspectFitForImageSize(const QSizeF& image, const QSizeF& box);

    QList<QUrl> succesfullyProcessedUrls() const { return m_processed; }
    QList<QUrl> failedToProcessUrls() const { return m_failed; }
    QStringList destinationPaths() const { return m_destinationPaths; }
    QXZevraneBatchProgressIndicator* progressIndicator() const { return m_progress; }
    QLabel* destPathLabel() const { return m_destPathLabel; }
    QWidget* failedPathsListContainer() const { return m_failedContainer; }
    QWidget* processingContainer() const { return m_processingContainer; }
    QWidget* notAvaliableView() const { return m_notAvailable; }
    QXBatchCompletionWindowController* completionWindowController() const { return m_completion; }
    QList<QXZevraneBatchProcessFailedPathCell*> failedPathCells() const { return m_failedCells; }
    double rowHeight(qint64 row) const { return m_rowHeights.value(row, QXZevraneBatchProcessFailedPathCell::kDefaultRowHeight); }

    // QXZevraneBatchProcessFailedPathCellDelegate
    void requestAdjustRowHeight(double height, qint64 cellIndex) override;

private:
    void configureUI();
    void reloadFailedPaths();
    void updateStatusLabel();
    void fadeNotAvailable(bool in);

    std::shared_ptr<QXZevraneBatchProcessingController> m_controller;
    std::function<void(bool)> m_completionHandler;
    QList<QUrl> m_processed;
    QList<QUrl> m_failed;
    QStringList m_destinationPaths;
    QHash<qint64, double> m_rowHeights;
    QString m_currentImagePath;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QWidget* m_processingContainer;
    QLabel* m_preview;
    QLabel* m_notAvailable;
    QLabel* m_destPathLabel;
    QLabel* m_statusLabel;
    QXZevraneBatchProgressIndicator* m_progress;
    QPushButton* m_cancelButton;
    QWidget* m_failedContainer;
    QScrollArea* m_failedScroll;
    QVBoxLayout* m_failedRows;
    QList<QXZevraneBatchProcessFailedPathCell*> m_failedCells;
    QPointer<QXBatchCompletionWindowController> m_completion;
};
