/*
 * Runs a batch and leads the user from the progress page to its end. startProcessing gives the
 * controller three callbacks: for the start of an image, for a result and for the end of the run.
 * The last one works out which files were left and opens the completion sheet; when that closes,
 * the page either calls its completion handler or swaps to the list of failed files. Callbacks can
 * arrive late, so they hold the page through a QPointer and a weak copy of m_alive, which is
 * renewed when a run is abandoned.
 */
#include "Classes/Batch/UI/Progress/QXZevraneBatchProcessViewController.h"

#include "Classes/Batch/QXZevraneBatchProcessingController.h"
#include "Classes/Batch/UI/Progress/QXBatchCompletionWindowController.h"
#include "Classes/Batch/UI/Progress/QXZevraneBatchProgressIndicator.h"
#include "Classes/Document/Periphery/Analytics/QXTrackUserAction.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Platform/QXDispatch.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

// Shared by all pages; while it is empty, the real message box is used.
QXZevraneBatchProcessViewController::FailurePrompt& failurePrompt()
{
    static QXZevraneBatchProcessViewController::FailurePrompt prompt;
    return prompt;
}

// The failure question as a modal alert: the run waits for the answer.
bool askWhetherToStop(QWidget* window, const QXError& error)
{
    if (failurePrompt())
        return failurePrompt()(window, error);
    QMessageBox box(QMessageBox::Warning, error.localizedDescription(), error.localizedDescription(),
                    QMessageBox::NoButton, window);
    box.setWindowModality(Qt::WindowModal);
    box.addButton(localized(QXZevraneBatchProcessViewController::kContinueTitle), QMessageBox::AcceptRole);
    // Stop is the only button with the reject role, so Qt treats Escape as Stop too.
    QAbstractButton* stop
        = box.addButton(localized(QXZevraneBatchProcessViewController::kStopTitle), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == stop;
}

void colour(QWidget* widget, const QString& key)
{
    // A plain child widget does not paint its palette's window colour unless this is on.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, KRCommon::uiPropertiesColorForKey(key));
    widget->setPalette(palette);
}

} // namespace

QXZevraneBatchProcessViewController::QXZevraneBatchProcessViewController(QWidget* parent)
    : QWidget(parent), m_processingContainer(new QWidget(this)), m_preview(new QLabel), m_notAvailable(new QLabel),
      m_destPathLabel(new QLabel), m_statusLabel(new QLabel), m_progress(new QXZevraneBatchProgressIndicator),
      m_cancelButton(new QPushButton(localized(QStringLiteral("Cancel")))), m_failedContainer(new QWidget(this)),
      m_failedScroll(new QScrollArea), m_failedRows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("QXZevraneBatchProcessViewController"));
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setMinimumSize(448, 300);
    m_notAvailable->setText(localized(QStringLiteral("Preview is not available")));
    m_notAvailable->setAlignment(Qt::AlignCenter);
    m_notAvailable->setStyleSheet(QStringLiteral("color: #919191;"));
    // fadeNotAvailable casts the label's effect to this type without a check, so the effect must
    // not be replaced by another kind.
    m_notAvailable->setGraphicsEffect(new QGraphicsOpacityEffect(m_notAvailable));
    m_notAvailable->hide();
    m_destPathLabel->setStyleSheet(QStringLiteral("color: #BBBBBB;"));
    m_destPathLabel->setWordWrap(true);
    m_statusLabel->setStyleSheet(QStringLiteral("color: #BBBBBB;"));

    auto* stack = new QGridLayout;
    // Both labels share one grid cell, so the message appears in the preview's place without
    // moving the layout.
    stack->addWidget(m_preview, 0, 0);
    stack->addWidget(m_notAvailable, 0, 0);
    auto* processing = new QVBoxLayout(m_processingContainer);
    processing->addLayout(stack, 1);
    processing->addWidget(m_destPathLabel);
    processing->addWidget(m_progress);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_statusLabel, 1);
    bottom->addWidget(m_cancelButton);
    processing->addLayout(bottom);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelButtonPressed(); });

    auto* rows = new QWidget;
    m_failedRows->setContentsMargins(0, 0, 0, 0);
    m_failedRows->setSpacing(0);
    // The stretch must stay last: it takes up the free space and keeps the rows at the top.
    // reloadFailedPaths inserts its cells in front of it.
    m_failedRows->addStretch();
    rows->setLayout(m_failedRows);
    m_failedScroll->setWidget(rows);
    m_failedScroll->setWidgetResizable(true);
    m_failedScroll->setFrameShape(QFrame::NoFrame);
    auto* failedTitle = new QLabel(localized(QStringLiteral("These files were not processed:")));
    failedTitle->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
    auto* failedOk = new QPushButton(localized(QStringLiteral("OK")));
    connect(failedOk, &QPushButton::clicked, this, [this] { failedPathsOkButtonPressed(); });
    auto* failed = new QVBoxLayout(m_failedContainer);
    failed->addWidget(failedTitle);
    failed->addWidget(m_failedScroll, 1);
    failed->addWidget(failedOk, 0, Qt::AlignRight);
    m_failedContainer->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_processingContainer);
    layout->addWidget(m_failedContainer);
    configureUI();
}

// Callbacks still waiting hold this flag only weakly, so they can find out that the page has gone.
QXZevraneBatchProcessViewController::~QXZevraneBatchProcessViewController()
{
    *m_alive = false;
}

void QXZevraneBatchProcessViewController::setFailurePromptForTesting(FailurePrompt prompt)
{
    failurePrompt() = std::move(prompt);
}

void QXZevraneBatchProcessViewController::configureUI()
{
    colour(this, QStringLiteral("QXBatchProcessingBackgroundColor"));
    colour(m_processingContainer, QStringLiteral("QXBatchProcessingBackgroundColor"));
    colour(m_failedContainer, QStringLiteral("QXBatchProcessingHeaderColor"));
}

// Must be called before startProcessing, which does nothing without a controller. The end of a run
// reads the input list from the controller set at that moment, so do not swap it during a run.
void QXZevraneBatchProcessViewController::setProcessingController(
    std::shared_ptr<QXZevraneBatchProcessingController> controller)
{
    m_controller = std::move(controller);
}

void QXZevraneBatchProcessViewController::updateStatusLabel()
{
    // The numbers are read back from the progress bar, so the bar must be updated first. After
    // three of twelve items this shows "3 / 12".
    m_statusLabel->setText(QStringLiteral("%1 / %2").arg(qint64(m_progress->currentValue())).arg(qint64(m_progress->maxValue())));
}

// Images at least as wide as they are tall get the box's full width, others its full height, and
// the second side follows from the ratio. In a box of 448 by 300, an image of 3000 by 1500 gives
// 448 by 224 and one of 1000 by 2000 gives 150 by 300. A zero or negative side gives the box
// itself, which also avoids dividing by zero.
QSizeF QXZevraneBatchProcessViewController::aspectFitForImageSize(const QSizeF& image, const QSizeF& box)
{
    if (image.height() <= 0 || image.width() <= 0)
        return box;
    const double r = image.width() / image.height();
    return r >= 1 ? QSizeF(box.width(), box.width() / r) : QSizeF(r * box.height(), box.height());
}

void QXZevraneBatchProcessViewController::startProcessing()
{
    if (!m_controller)
        return;
    m_destinationPaths.clear();
    m_processed.clear();
    m_failed.clear();
    m_progress->setMinValue(0);
    m_progress->setMaxValue(double(m_controller->itemCount()));
    m_progress->setCurrentValue(0);
    m_preview->clear();
    m_progress->setFocus();
    updateStatusLabel();
    m_processingContainer->show();
    m_failedContainer->hide();
    // Each run collects its outputs in a list of its own. They reach m_destinationPaths only if
    // the run finishes, so after a cancelled run that list stays empty, as cleared above.
    auto collected = std::make_shared<QStringList>();
    // Measured once for the run, so resizing the window later does not change the thumbnail size
    // asked for.
    const QSizeF box = m_preview->size();
    std::weak_ptr<bool> alive = m_alive;
    QPointer<QXZevraneBatchProcessViewController> self(this);
    m_controller->processImagesWithImageStartProcessBlock(
        [self, alive, collected, box](const QString& source, const QString& output) {
            // The widgets are touched only in the block posted to the main queue. It runs after
            // this callback has returned, so both strings are captured by value.
            qxdispatch::asyncMain([self, alive, collected, box, source, output] {
                // The lock fails once the page is destroyed or closeButtonPressed has put a new
                // flag in place, so blocks of an abandoned run end here.
                if (!alive.lock() || !self)
                    return;
                self->m_currentImagePath = source;
                self->m_destPathLabel->setText(output);
                // Noted when work on the image starts, so an item that fails later still has its
                // output in the list.
                collected->append(output);
                const QSizeF size = aspectFitForImageSize(QXImageUtils::sizeForImageWithPath(source), box);
                const auto show = [self, alive, source](const QImage& image) {
                    qxdispatch::asyncMain(whileAlive(alive, [self, source, image](const auto&) {
                        // A thumbnail can arrive after the run has moved on to another image;
                        // comparing paths keeps the old picture from replacing the newer one.
                        if (self && self->m_currentImagePath == source)
                            self->updateMainImage(image);
                    }));
                };
                if (self->m_controller)
                    self->m_controller->getThumbnailWithSize(size, show, show);
            });
        },
        whileAlive(alive,
            [self](const auto&, const QList<QUrl>& urls, qint64 index, bool success,
                const std::optional<QXError>& error, bool* stop) {
                if (!self)
                    return;
                if (success)
                    self->m_processed.append(urls); // flattened: a bracket's files count one by one
                else if (error)
                    *stop = askWhetherToStop(self->window(), *error);
                // The index counts from 0, so index 2 shows as 3. Failed items move the bar as
                // well.
                self->m_progress->setCurrentValue(double(index + 1));
                self->updateStatusLabel();
            }),
        whileAlive(alive, [self, collected](const auto&, bool finished) {
            if (!self || !self->m_controller)
                return;
            // Whatever was not reported as processed counts as failed, including files a cancelled
            // run never reached: 10 inputs with 4 processed leave 6. removeAll drops every equal
            // URL, so a file listed twice is cleared by one success.
            QList<QUrl> failed = self->m_controller->imageUrls();
            for (const QUrl& url : std::as_const(self->m_processed))
                failed.removeAll(url);
            self->m_failed = failed;
            if (finished) {
                self->m_destinationPaths = *collected;
                fireEvent(QXGenericAction::batchProcessingProcessed());
            } else {
                fireEvent(QXGenericAction::batchProcessingCanceled());
            }
            // Comes after m_failed and m_destinationPaths are set, because the sheet takes its
            // failure count and folder from them.
            self->showCompletionView(finished);
        }));
}

void QXZevraneBatchProcessViewController::showCompletionView(bool finished)
{
    QWidget* window = this->window();
    auto* sheet = new QXBatchCompletionWindowController(window);
    // The sheet deletes itself on closing, and m_completion, a QPointer, then becomes null. Its
    // parent is the window and not this page, so its completion has to check that the page still
    // exists.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setDestinationPaths(m_destinationPaths);
    m_completion = sheet;
    const qint64 failures = m_failed.size();
    QPointer<QXZevraneBatchProcessViewController> self(this);
    sheet->showInWindow(finished ? QXBatchCompletionWindowController::Completed : QXBatchCompletionWindowController::Canceled,
                        failures, [self, finished, failures] {
                            if (!self)
                                return;
                            // Files left behind are listed instead of closing, whatever ended the run.
                            if (finished && failures == 0) {
                                // Posted instead of called directly, so the sheet's finished
                                // signal has been dealt with before the handler runs and possibly
                                // closes the window.
                                qxdispatch::asyncMain(whileAlive(self, [](auto* self) {
                                    if (self->m_completionHandler)
                                        self->m_completionHandler(true);
                                }));
                                return;
                            }
                            if (QWidget* window = self->window()) {
                                window->raise();
                                window->activateWindow();
                            }
                            self->m_processingContainer->hide();
                            self->m_failedContainer->show();
                            self->reloadFailedPaths();
                        });
}

void QXZevraneBatchProcessViewController::reloadFailedPaths()
{
    for (auto* cell : std::as_const(m_failedCells))
        cell->deleteLater();
    m_failedCells.clear();
    m_rowHeights.clear();
    for (qint64 row = 0; row < m_failed.size(); ++row) {
        auto* cell = new QXZevraneBatchProcessFailedPathCell;
        cell->setDelegate(this);
        // Inserting at 0, 1, 2 and so on puts the new rows before the stretch, and before old
        // cells still waiting for their deferred deletion.
        m_failedRows->insertWidget(int(row), cell);
        cell->show();
        // The cell must be in the list before it is configured: configureForIndex calls back into
        // requestAdjustRowHeight, which looks the cell up by its row.
        m_failedCells.append(cell);
        cell->configureForIndex(row, m_failed.at(row));
    }
}

void QXZevraneBatchProcessViewController::requestAdjustRowHeight(double height, qint64 cellIndex)
{
    m_rowHeights.insert(cellIndex, height);
    // value() gives null for an index outside the list, so an unknown row only has its height
    // stored. Rounding up keeps a fractional height from cutting off the text.
    if (auto* cell = m_failedCells.value(cellIndex))
        cell->setFixedHeight(int(std::ceil(height)));
}

void QXZevraneBatchProcessViewController::updateMainImage(const QImage& image)
{
    if (!image.isNull() && !image.size().isEmpty()) {
        const QPixmap pixmap = QPixmap::fromImage(image);
        m_preview->setPixmap(pixmap);
        if (m_notAvailable->isVisible())
            fadeNotAvailable(false);
        return;
    }
    // The last picture stays in m_preview; only the message is faded in over it.
    fadeNotAvailable(true);
}

void QXZevraneBatchProcessViewController::fadeNotAvailable(bool in)
{
    auto* effect = static_cast<QGraphicsOpacityEffect*>(m_notAvailable->graphicsEffect());
    auto* animation = new QPropertyAnimation(effect, "opacity", m_notAvailable);
    animation->setDuration(1000);
    if (in) {
        effect->setOpacity(0);
        m_notAvailable->show();
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
    } else {
        // Starts from the present opacity, so a message that is only at 0.4 fades from there
        // without a jump to full strength.
        animation->setStartValue(effect->opacity());
        animation->setEndValue(0.0);
        // Hidden only after the fade, because updateMainImage uses the label's visibility to
        // decide whether a fade-out is needed.
        connect(animation, &QPropertyAnimation::finished, m_notAvailable, &QWidget::hide);
    }
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void QXZevraneBatchProcessViewController::cancelButtonPressed()
{
    fireEvent(QXGenericAction::batchProcessingCanceled());
    // This only asks for the stop. The page changes when the controller reports the end of the run
    // to the callback given in startProcessing.
    if (m_controller)
        m_controller->cancelProcessing();
}

void QXZevraneBatchProcessViewController::closeButtonPressed()
{
    cancelButtonPressed();
    // The run's own completion comes later and finds the page finished.
    *m_alive = false;
    // A fresh flag lets the page start another run, while callbacks of the old run still point to
    // the old flag.
    m_alive = std::make_shared<bool>(true);
    if (m_completionHandler)
        m_completionHandler(true);
}

// Chooses by m_failed alone: files left behind bring up the list, otherwise the handler is called
// directly.
void QXZevraneBatchProcessViewController::okButtonPressed()
{
    m_processingContainer->hide();
    if (!m_failed.isEmpty()) {
        m_failedContainer->show();
        reloadFailedPaths();
        return;
    }
    if (m_completionHandler)
        m_completionHandler(true);
}

void QXZevraneBatchProcessViewController::failedPathsOkButtonPressed()
{
    if (m_completionHandler)
        m_completionHandler(true);
}
