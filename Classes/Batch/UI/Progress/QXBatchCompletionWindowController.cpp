/*
 * Builds the sheet that closes a batch run and reports how it went. showInWindow stores the
 * outcome, configure turns it into sign, text and button visibility, and open() then returns at
 * once, so the caller learns of the end through its completion. The destination paths are read
 * when the folder button is clicked, so they must be set by then. The back button ends the sheet,
 * while the folder button leaves it open.
 */
#include "Classes/Batch/UI/Progress/QXBatchCompletionWindowController.h"

#include "Classes/Document/Periphery/Analytics/QXTrackUserAction.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// One opener shared by all sheets, created on first use. While it is empty,
// openOutputFolderIfNeeded goes to the desktop's file manager.
QXBatchCompletionWindowController::FolderOpener& folderOpener()
{
    static QXBatchCompletionWindowController::FolderOpener opener;
    return opener;
}

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

// The success and cancel signs, drawn.
QPixmap sign(bool success)
{
    QPixmap pixmap(96, 96);
    // With 96 pixels at ratio 2 the painter works in a 48 by 48 space, so the circle from 3 to 45
    // leaves room for its 3 wide pen.
    pixmap.setDevicePixelRatio(2);
    // A new pixmap has undefined content, so it must be cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = success ? QColor(0xFD, 0xB8, 0x41) : QColor(0xBB, 0xBB, 0xBB);
    painter.setPen(QPen(colour, 3));
    painter.drawEllipse(QRectF(3, 3, 42, 42));
    if (success) {
        painter.drawPolyline(QPolygonF({QPointF(14, 25), QPointF(21, 32), QPointF(34, 17)}));
    } else {
        painter.drawLine(QPointF(16, 16), QPointF(32, 32));
        painter.drawLine(QPointF(32, 16), QPointF(16, 32));
    }
    return pixmap;
}

} // namespace

QXBatchCompletionWindowController::QXBatchCompletionWindowController(QWidget* parent)
    : QDialog(parent), m_icon(new QLabel(this)), m_text(new QLabel(this)),
      m_showInFinder(new QPushButton(localized(kShowInFinderTitle), this)),
      m_back(new QPushButton(localized(kBackTitle), this))
{
    setObjectName(QStringLiteral("QXBatchCompletionWindowController"));
    setWindowFlags(Qt::Sheet | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, KRCommon::uiPropertiesColorForKey(QStringLiteral("QXBatchProcessingBackgroundColor")));
    setPalette(palette);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setStyleSheet(QStringLiteral("color: #FFFFFF; font-size: 14px;"));
    m_icon->setAlignment(Qt::AlignCenter);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_showInFinder);
    buttons->addWidget(m_back);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 24, 30, 20);
    layout->addWidget(m_icon);
    layout->addWidget(m_text);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    m_back->setDefault(true);
    connect(m_back, &QPushButton::clicked, this, [this] { onOkButton(); });
    connect(m_showInFinder, &QPushButton::clicked, this, [this] { onShowInFinder(); });
    setFixedSize(420, 200);
}

// Cancelling wins over the failure count, and a single failure has its own sentence. Any
// translation of the plural text must keep "%ld", since the number is put in by replacing it: 3
// failures turn "with %ld failures" into "with 3 failures".
QString QXBatchCompletionWindowController::completionText() const
{
    if (m_type == Canceled)
        return localized(kCanceledText);
    if (m_failures == 1)
        return localized(kCompletedWithOneFailureText);
    if (m_failures > 1)
        return localized(kCompletedWithFailuresText).replace(QStringLiteral("%ld"), QString::number(m_failures));
    return localized(kCompletedText);
}

void QXBatchCompletionWindowController::configure()
{
    m_showInFinder->setVisible(m_type == Completed);
    // The tick needs a completed run with no failures; a completed run with 2 failures gets the
    // grey cross.
    m_icon->setPixmap(sign(m_type == Completed && m_failures == 0));
    m_text->setText(completionText());
}

void QXBatchCompletionWindowController::showInWindow(quint64 type, qint64 failures, std::function<void()> completion)
{
    m_type = type;
    m_failures = failures;
    configure();
    // Window modality blocks the parent's window, so without a parent the whole application is
    // blocked instead.
    setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    // Each call adds a connection, so showing one sheet twice would run both completions; use a
    // new sheet for each run.
    connect(this, &QDialog::finished, this, [completion] {
        if (completion)
            completion();
    });
    open();
}

void QXBatchCompletionWindowController::onOkButton()
{
    if (m_type == Completed)
        fireEvent(QXGenericAction::batchProcessingProcessed());
    // accept() emits finished, which runs the completion. Escape gets there through reject() and
    // does not pass through this method.
    accept();
}

void QXBatchCompletionWindowController::onShowInFinder()
{
    openOutputFolderIfNeeded();
}

// Takes the folder of the first path and gives up at the first path that differs: /a/x.png and
// /a/y.png give /a, /a/x.png and /b/y.png give an empty string. Folders are compared as text,
// without resolving symbolic links.
QString QXBatchCompletionWindowController::commonOutputFolder(const QStringList& paths)
{
    if (paths.isEmpty())
        return {};
    const QString candidate = QFileInfo(paths.first()).absolutePath();
    for (const QString& path : paths)
        if (QFileInfo(path).absolutePath() != candidate)
            return {};
    return candidate;
}

void QXBatchCompletionWindowController::openOutputFolderIfNeeded()
{
    const QString folder = commonOutputFolder(m_destinationPaths);
    if (folder.isEmpty())
        return;
    if (folderOpener())
        folderOpener()(folder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void QXBatchCompletionWindowController::setFolderOpenerForTesting(FolderOpener opener)
{
    folderOpener() = std::move(opener);
}
