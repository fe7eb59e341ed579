/*
 * Wires three pages in a stack to one shared run controller and moves between them through
 * callbacks. The images page hands over its model, which is copied into the controller and the
 * options page; the options page hands over the options, and the progress page then runs the
 * controller. Each way of closing, whether by button, Escape or window frame, goes through
 * closeButtonPressed, so a started run is stopped by the progress page first. m_processingStarted
 * and m_closing decide which path a close request takes.
 */
#include "Classes/Batch/UI/QXZevraneBatchProcessingWindowController.h"

#include "Classes/Batch/QXBatchOptions.h"
#include "Classes/Batch/QXZevraneBatchProcessingController.h"
#include "Classes/Batch/UI/Images/QXBatchPreviewController.h"
#include "Classes/Batch/UI/Options/QXZevraneBatchOptionsViewController.h"
#include "Classes/Batch/UI/Progress/QXZevraneBatchProcessViewController.h"
#include "Classes/Batch/UI/QXBatchNameClashAlert.h"
#include "Classes/Batch/UI/QXBatchSheetPlacement.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/Services/ImageIO/QXImageSource.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

QXZevraneBatchProcessingWindowController::QXZevraneBatchProcessingWindowController(
    QWidget* parent, const std::optional<QString>& appliedPresetId, RawHandler unsupportedRawHandler,
    std::function<void()> cancelProcessBlock)
    : QDialog(parent), m_controller(QXZevraneBatchProcessingController::create()), m_pages(new QStackedWidget),
      m_titleLabel(new QLabel(QXSLocalization::localizedStringForKey(QStringLiteral("Batch Processing")))),
      m_preview(new QXBatchPreviewController), m_options(new QXZevraneBatchOptionsViewController(appliedPresetId)),
      m_process(new QXZevraneBatchProcessViewController)
{
    setObjectName(QStringLiteral("QXZevraneBatchProcessingWindowController"));
    setWindowTitle(m_titleLabel->text());
    resize(900, 620);
    // Owned by this window as a child object; it watches for children added from here on.
    new QXBatchSheetPlacement(this);
    m_controller->setCancelProcessBlock(std::move(cancelProcessBlock));
    // The controller is shared and can be held by others after the window is gone, so the alert
    // keeps only a guarded pointer to the window.
    m_controller->setNameClashPrompt(std::make_shared<QXBatchNameClashAlert>(this));
    m_titleLabel->hide();

    QPointer<QXZevraneBatchProcessingWindowController> self(this);
    // Without a handler from the caller, the images page keeps whatever it does by itself.
    if (unsupportedRawHandler)
        m_preview->setUnsupportedRawHandler(std::move(unsupportedRawHandler));
    m_preview->setCloseBatchHandler(whileAlive(self, [](auto* self) { self->closeButtonPressed(); }));
    m_preview->setCompletionHandler(whileAlive(self,
        [](auto* self, const std::shared_ptr<QXBatchPreviewModel>& model) { self->imagesDone(model); }));
    m_options->setCancelCallback(whileAlive(self, [](auto* self) { self->optionsBack(); }));
    // The options must be in the controller before start() runs, because start() hands that
    // controller to the progress page and launches it.
    m_options->setStartCallback(whileAlive(self, [](auto* self, const QXBatchOptions& options) {
        self->m_controller->setBatchOptions(options);
        self->start();
    }));
    m_process->setCompletionHandler(whileAlive(self, [](auto* self, bool) { self->progressDone(); }));
    for (QWidget* page : {static_cast<QWidget*>(m_preview), static_cast<QWidget*>(m_options), static_cast<QWidget*>(m_process)})
        m_pages->addWidget(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    presentViewController(m_preview, nullptr);
    m_preview->setFocus();
}

QWidget* QXZevraneBatchProcessingWindowController::currentPage() const
{
    return m_pages->currentWidget();
}

void QXZevraneBatchProcessingWindowController::showInWindow(std::function<void()> completion)
{
    setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the completion hangs on finished, which done() emits when the
    // window closes.
    connect(this, &QDialog::finished, this, [completion] {
        if (completion)
            completion();
    });
    open();
}

void QXZevraneBatchProcessingWindowController::presentViewController(QWidget* show, QWidget*)
{
    m_pages->setCurrentWidget(show);
}

void QXZevraneBatchProcessingWindowController::imagesDone(const std::shared_ptr<QXBatchPreviewModel>& model)
{
    // Thumbnail work for the images page is cancelled before the controller receives its new
    // input.
    m_controller->cancelAllThumbnailsGeneration();
    const QList<QUrl> urls = model->URLs();
    m_controller->setImageUrls(urls);
    m_controller->setBrackets(model->brackets());
    m_controller->setUseBrackets(model->useBrackets());
    m_controller->setToneMappingOn(model->isToneMappingOn());
    // An empty list, or a first URL that is not a local file, gives an empty path. The options
    // page then gets an invalid size and an empty name. A first file "a.b.jpg" gives the name
    // "a.b", as only the last suffix is dropped.
    const QString first = urls.isEmpty() ? QString() : urls.first().toLocalFile();
    const bool opens = !first.isEmpty() && QXImageSource::createWithPath(first);
    m_options->setDefaultImageSize(opens ? QXImageUtils::sizeForImageWithPath(first) : QSizeF());
    m_options->setUseBrackets(model->useBrackets());
    m_options->setOriginalFileName(QFileInfo(first).completeBaseName());
    presentViewController(m_options, m_preview);
}

void QXZevraneBatchProcessingWindowController::optionsBack()
{
    presentViewController(m_preview, m_options);
    m_preview->reloadData();
}

void QXZevraneBatchProcessingWindowController::start()
{
    m_process->setProcessingController(m_controller);
    presentViewController(m_process, m_options);
    m_process->startProcessing();
    // From now on a close request goes to the progress page. Should the run finish inside
    // startProcessing(), m_closing is already set and this late flag has no effect, because
    // closeButtonPressed tests both.
    m_processingStarted = true;
    m_titleLabel->hide();
}

void QXZevraneBatchProcessingWindowController::progressDone()
{
    // Runs for any outcome, since the handler drops the page's bool: the window closes either way.
    presentViewController(m_preview, m_process);
    cancelAndCloseWindow();
}

void QXZevraneBatchProcessingWindowController::closeButtonPressed()
{
    // The flag is cleared before the page is called, so a second close request, or one arriving
    // from within that call, closes the window directly instead of asking the page again.
    if (m_processingStarted && !m_closing) {
        // The progress page cancels and hands back; that closes the window.
        m_processingStarted = false;
        m_process->closeButtonPressed();
        return;
    }
    cancelAndCloseWindow();
}

void QXZevraneBatchProcessingWindowController::cancelAndCloseWindow()
{
    // Several paths can end here for one closing; only the first may cancel the thumbnails and
    // call done().
    if (m_closing)
        return;
    m_closing = true;
    m_preview->cancelGeneratingThumbs();
    done(QDialog::Rejected);
}

void QXZevraneBatchProcessingWindowController::reject()
{
    // Escape arrives here. cancelAndCloseWindow calls done() directly and not reject(), so this
    // does not recurse.
    closeButtonPressed();
}

void QXZevraneBatchProcessingWindowController::closeEvent(QCloseEvent* event)
{
    // Until closing has been decided, the event is refused and the request takes the same route as
    // the close button; the window then closes through done().
    if (!m_closing) {
        event->ignore();
        closeButtonPressed();
        return;
    }
    QDialog::closeEvent(event);
}
