#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QXBatchPreviewController;
class QXBatchPreviewModel;
class QXZevraneBatchOptionsViewController;
class QXZevraneBatchProcessViewController;
class QXZevraneBatchProcessingController;

// The batch window: a sheet over the main window leading from the images page to the
// options page to the progress page, with one run controller. Dialogs over it open
// 64 points lower than Qt would centre them.
class QXZevraneBatchProcessingWindowController : public QDialog {
public:
    using RawHandler = std::function<void(const QList<QUrl>&)>;

    QXZevraneBatchProcessingWindowController(QWidget* parent, const std::optional<QString>& appliedPresetId,
                                             RawHandler unsupportedRawHandler = {},
                                             std::function<void()> cancelProcessBlock = {});

    std::shared_ptr<QXZevraneBatchProcessingController> batchProcessingController() const { return m_controller; }
    QXBatchPreviewController* batchPreviewViewController() const { return m_preview; }
    QXZevraneBatchOptionsViewController* batchOptionsViewController() const { return m_options; }
    QXZevraneBatchProcessViewController* batchProcessViewController() const { return m_process; }
    QWidget* currentPage() const;
    bool processingStarted() const { return m_processingStarted; }

    // Window-modal over the parent; `completion` runs once the window has closed.
    void showInWindow(std::function<void()> completion);
    void presentViewController(QWidget* show, QWidget* hide);
    void closeButtonPressed();
    void cancelAndCloseWindow();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void imagesDone(const std::shared_ptr<QXBatchPreviewModel>& model);
    void optionsBack();
    void start();
    void progressDone();

    std::shared_ptr<QXZevraneBatchProcessingController> m_controller;
    QStackedWidget* m_pages;
    QLabel* m_titleLabel;
    QXBatchPreviewController* m_preview;
    QXZevraneBatchOptionsViewController* m_options;
    QXZevraneBatchProcessViewController* m_process;
    bool m_processingStarted = false;
    bool m_closing = false;
};
