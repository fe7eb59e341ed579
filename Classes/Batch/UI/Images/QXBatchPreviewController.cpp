/*
 * Runs the page on which images are gathered for a batch: files come in through the dialog or a
 * drop, go to the model, and are shown by the collection. The model reports back through its
 * delegate calls, which reload the grid, set the controls and raise alerts for invalid files.
 * adjustUI derives the state of the controls from the file count and the parsing flag, so it is
 * called after anything that changes either. The Next button hands the model to the completion
 * handler. Escape clears everything and calls the close handler.
 */
#include "Classes/Batch/UI/Images/QXBatchPreviewController.h"

#include "Classes/Batch/QXThumbBatchPreview.h"
#include "Classes/Document/QXCommonHelper.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXUserDefaults.h"
#include "Platform/UI/QXAlert.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

void colour(QWidget* widget, const QString& key)
{
    // Without this Qt does not paint the palette's window colour behind a plain child widget.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, KRCommon::uiPropertiesColorForKey(key));
    widget->setPalette(palette);
}

bool includeSubfoldersDefault()
{
    QXUserDefaults& defaults = QXUserDefaults::standard();
    // A missing value is written as true first, so that a stored false can be told from one that
    // was never set.
    if (!defaults.value(QXBatchPreviewController::kIncludeSubfoldersKey).isValid()) {
        defaults.setValue(QXBatchPreviewController::kIncludeSubfoldersKey, true);
        defaults.synchronize();
    }
    return defaults.boolForKey(QXBatchPreviewController::kIncludeSubfoldersKey);
}

} // namespace

QXBatchPreviewController::QXBatchPreviewController(QWidget* parent)
    : QWidget(parent), m_model(QXBatchPreviewModel::create()), m_thumbs(QXThumbBatchPreview::create()),
      m_collection(new QXBatchPreviewCollectionViewConrtoller(m_model, m_thumbs)),
      m_loadButton(new QPushButton(localized(QStringLiteral("Add Images...")))),
      m_addMoreButton(new QPushButton(localized(QStringLiteral("Add More...")))),
      m_processButton(new QPushButton(localized(QStringLiteral("Next")))),
      m_includeSubfolders(new QCheckBox(localized(QStringLiteral("Include subfolders")))),
      m_dragPreview(new QLabel(localized(QStringLiteral("Drop images or folders here")))),
      m_processingLabel(new QLabel(localized(QStringLiteral("Processing...")))), m_spinner(new QProgressBar)
{
    setObjectName(QStringLiteral("QXBatchPreviewController"));
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    // From here on the model can call back into this object; the destructor undoes it.
    m_model->setDelegate(this);
    m_collection->setDelegate(this);
    m_processButton->setEnabled(false);
    // An empty range makes the bar a busy indicator with no percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setFixedWidth(80);
    m_spinner->setTextVisible(false);
    auto* hint = static_cast<QLabel*>(m_dragPreview);
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(QStringLiteral("color: #919191; border: 1px dashed #484848; font-size: 14px;"));
    m_processingLabel->setStyleSheet(QStringLiteral("color: #BBBBBB;"));

    auto* header = new QWidget;
    colour(header, QStringLiteral("QXBatchProcessingHeaderColor"));
    auto* title = new QLabel(localized(QStringLiteral("Batch Processing")), header);
    title->setStyleSheet(QStringLiteral("color: #FFFFFF; font-size: 13px;"));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->addWidget(title);
    headerLayout->addStretch();
    headerLayout->addWidget(m_includeSubfolders);
    headerLayout->addWidget(m_addMoreButton);

    auto* content = new QGridLayout;
    // The grid and the drop hint share one layout cell; adjustUI shows one and hides the other.
    content->addWidget(m_collection, 0, 0);
    content->addWidget(m_dragPreview, 0, 0);

    auto* footer = new QHBoxLayout;
    footer->addWidget(m_spinner);
    footer->addWidget(m_processingLabel);
    footer->addStretch();
    footer->addWidget(m_loadButton);
    footer->addWidget(m_processButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(header);
    layout->addLayout(content, 1);
    layout->addLayout(footer);
    footer->setContentsMargins(16, 0, 16, 0);

    // Set before the toggled signal is connected, and with signals blocked, so loading the stored
    // choice does not write it back.
    updateCheckboxesIncludeSubfolders(includeSubfoldersDefault());
    connect(m_includeSubfolders, &QCheckBox::toggled, this, [this](bool on) { includeSubfoldersChange(on); });
    connect(m_loadButton, &QPushButton::clicked, this, [this] { loadImagesButtonPressed(); });
    connect(m_addMoreButton, &QPushButton::clicked, this, [this] { loadImagesButtonPressed(); });
    connect(m_processButton, &QPushButton::clicked, this, [this] { processButtonPressed(); });
    colour(this, QStringLiteral("QXBatchProcessingBackgroundColor"));
    adjustUI();
}

QXBatchPreviewController::~QXBatchPreviewController()
{
    // The model is shared with whoever received it from the completion handler and can outlive
    // this widget, so it must not keep a pointer to it.
    m_model->setDelegate(nullptr);
}

void QXBatchPreviewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Undoes the suspension made when Next was pressed, so thumbnails go on when the page is shown
    // again.
    m_thumbs->setGenerateThumbSuspended(false);
}

// With no files and no parsing, only the hint and the load button are offered. With no files but
// parsing under way, the hint gives place to the empty grid, the spinner and the label. With 3
// files and parsing still going, the label stays, the spinner goes and Next is disabled until the
// parsing ends.
void QXBatchPreviewController::adjustUI()
{
    const qsizetype n = m_model->URLs().size();
    const bool parsing = m_model->parsingURLs();
    m_processButton->setEnabled(n > 0 && !parsing);
    m_loadButton->setEnabled(!parsing);
    m_dragPreview->setHidden(n > 0 || parsing);
    // This line and the one for the collection read the hint's own hidden flag, so they have to
    // follow the line that sets it. isHidden is right even before the page is on screen, where
    // isVisible would be false.
    m_addMoreButton->setHidden(!m_dragPreview->isHidden());
    m_processingLabel->setVisible(parsing);
    m_collection->setHidden(!m_dragPreview->isHidden());
    m_spinner->setVisible(parsing && n == 0);
    // Gives the grid the keys, which it passes back through previewCollectionKeyDownEvent.
    m_collection->setFocus();
}

void QXBatchPreviewController::updateCheckboxesIncludeSubfolders(bool include)
{
    // Signals are blocked because toggled leads to includeSubfoldersChange, which calls back here.
    const QSignalBlocker blocker(m_includeSubfolders);
    m_includeSubfolders->setChecked(include);
    // The second check box exists only while a file dialog is open, as it is the dialog's child
    // and goes with it.
    if (m_accessoryCheckBox) {
        const QSignalBlocker accessoryBlocker(m_accessoryCheckBox.data());
        m_accessoryCheckBox->setChecked(include);
    }
}

void QXBatchPreviewController::includeSubfoldersChange(bool include)
{
    QXUserDefaults::standard().setValue(kIncludeSubfoldersKey, include);
    QXUserDefaults::standard().synchronize();
    updateCheckboxesIncludeSubfolders(include);
}

QFileDialog* QXBatchPreviewController::loadImagesButtonPressed()
{
    auto* panel = new QFileDialog(window());
    // The check box is added to the dialog's own grid layout further down, which a native dialog
    // does not offer.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    // The dialog deletes itself on closing, so a caller must not keep the returned pointer beyond
    // that.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    panel->setFileMode(QFileDialog::ExistingFiles);
    QStringList patterns;
    // Each extension is listed in lower and upper case, for file systems that tell them apart: png
    // would give *.png and *.PNG.
    for (const QString& extension : QXCommonHelper::imageExtensions())
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    panel->setNameFilter(localized(QStringLiteral("Images")) + QStringLiteral(" (") + patterns.join(u' ') + u')');
    const QUrl last = QXUserDefaults::standard().value(kLastOpenedDirectoryKey).toUrl();
    // With nothing stored the url is empty and not local, so the dialog keeps its default
    // directory.
    if (last.isLocalFile())
        panel->setDirectory(last.toLocalFile());
    m_accessoryCheckBox = new QCheckBox(localized(QStringLiteral("Include subfolders")), panel);
    m_accessoryCheckBox->setChecked(m_includeSubfolders->isChecked());
    connect(m_accessoryCheckBox, &QCheckBox::toggled, this, [this](bool on) { includeSubfoldersChange(on); });
    // rowCount() is the first row past the existing ones, so the box gets a line of its own across
    // all columns.
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout()))
        grid->addWidget(m_accessoryCheckBox, grid->rowCount(), 0, 1, grid->columnCount());
    QPointer<QXBatchPreviewController> self(this);
    connect(panel, &QFileDialog::accepted, this, whileAlive(self, [panel](auto* self) {
        // Stored as a url, the form in which the next dialog reads it.
        QXUserDefaults::standard().setValue(kLastOpenedDirectoryKey, QUrl::fromLocalFile(panel->directory().absolutePath()));
        self->addURLs(panel->selectedUrls());
    }));
    // Returns at once; the files arrive later through the accepted signal.
    panel->open();
    return panel;
}

void QXBatchPreviewController::addURLs(const QList<QUrl>& urls)
{
    // The controls are put in their busy state before the model starts, since it may call back
    // during the add. adjustUI then sets them from the model's real state, so an add that leaves
    // no files and no parsing brings the hint back.
    m_processButton->setEnabled(false);
    m_loadButton->setEnabled(false);
    m_dragPreview->hide();
    m_collection->show();
    m_model->addURLs(urls, m_includeSubfolders->isChecked());
    adjustUI();
}

bool QXBatchPreviewController::validateDrop(const QList<QUrl>& urls) const
{
    // One usable url is enough to accept the whole drop, and an empty list is refused. The drop
    // passes every url on, and the model reports invalid files through its delegate call.
    return std::any_of(urls.cbegin(), urls.cend(), [this](const QUrl& url) { return m_model->isUrlValidForBatch(url); });
}

void QXBatchPreviewController::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls() && validateDrop(event->mimeData()->urls()))
        event->acceptProposedAction();
}

void QXBatchPreviewController::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls())
        return;
    addURLs(event->mimeData()->urls());
    event->acceptProposedAction();
}

void QXBatchPreviewController::processButtonPressed()
{
    // Suspended before the model is handed over, and left so until the next showEvent.
    m_thumbs->setGenerateThumbSuspended(true);
    if (m_completionHandler)
        m_completionHandler(m_model);
}

void QXBatchPreviewController::closeBatch()
{
    // Only calls the handler; the files stay listed, unlike in clearAndClose.
    if (m_closeBatchHandler)
        m_closeBatchHandler();
}

void QXBatchPreviewController::cancelProcessingAndClearPhotos()
{
    // While urls are being parsed the list is left as it is.
    if (!m_model->parsingURLs()) {
        m_model->clearPhotos();
        adjustUI();
    }
}

void QXBatchPreviewController::cancelGeneratingThumbs()
{
    // This step clears the list only when nothing is being parsed; the parsing queue and the
    // thumbnails are cleared in either case.
    cancelProcessingAndClearPhotos();
    m_model->clearUrlParsingQueue();
    m_thumbs->clearThumbs();
}

void QXBatchPreviewController::clearAndClose()
{
    cancelGeneratingThumbs();
    if (m_closeBatchHandler)
        m_closeBatchHandler();
}

void QXBatchPreviewController::reloadData()
{
    m_collection->reloadData();
}

bool QXBatchPreviewController::escapeClosed(QKeyEvent* event)
{
    // The keypad flag is masked out, so Escape counts with or without it, while Shift+Escape or
    // Ctrl+Escape does nothing here.
    if (event->key() != Qt::Key_Escape || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    clearAndClose();
    return true;
}

void QXBatchPreviewController::keyPressEvent(QKeyEvent* event)
{
    escapeClosed(event);
    // The key goes on to the next responder in every case.
    event->ignore();
}

void QXBatchPreviewController::previewCollectionKeyDownEvent(QXBatchPreviewCollectionViewConrtoller&, QKeyEvent* event)
{
    escapeClosed(event);
}

void QXBatchPreviewController::batchPreviewModelDidChange(QXBatchPreviewModel&)
{
    // The cells are matched to the new list before adjustUI shows the grid.
    reloadData();
    adjustUI();
}

void QXBatchPreviewController::batchPreviewModelFoundInvalidFile(QXBatchPreviewModel&, const QString& path)
{
    showInvalidFileAlertForPath(path);
}

void QXBatchPreviewController::batchPreviewModelDidFinishLoadURLs(QXBatchPreviewModel&)
{
    m_collection->scrollTop();
}

void QXBatchPreviewController::showInvalidFileAlertForPath(const QString& path)
{
    QPointer<QXBatchPreviewController> self(this);
    // Queued on the main queue, so the model's call returns before the sheet is opened. The
    // QPointer covers the page going away in between.
    qxdispatch::asyncMain(whileAlive(self, [path](auto* self) {
        // Takes what follows the last slash: /a/b/c.txt gives c.txt, and a path with no slash is
        // used whole, as -1 + 1 = 0. An empty path or one ending in a slash gives no name, and the
        // general texts for alert type 0 are used instead.
        const QString name = path.mid(path.lastIndexOf(u'/') + 1);
        const QString message = name.isEmpty() ? KRCommon::messageTextForAlertType(0).value_or(QString())
                                               : localized(kInvalidFileText).replace(QStringLiteral("%@"), name);
        const QString informative = name.isEmpty() ? KRCommon::informativeTextForAlertType(0).value_or(QString()) : localized(kInvalidFileInformativeText);
        QXAlert::beginSheetModalForWindow(self->window(), message, informative, {localized(QStringLiteral("OK"))});
    }));
}
