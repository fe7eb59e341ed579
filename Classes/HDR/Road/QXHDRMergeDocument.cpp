/*
 * Takes a set of exposures from file selection to a merged document. runMergeToHDR picks and
 * checks the files, showMergeSheet opens a host document with the settings sheet in its own
 * window, and the create and cancel reactions close that window. Creating builds a second document
 * for the result and passes it to the static presenter, which must be set beforehand for the
 * result to appear. The host lives in a static list until its window is destroyed.
 */
#include "Classes/HDR/Road/QXHDRMergeDocument.h"

#include "Classes/Commands/QXUIConst.h"
#include "Classes/HDR/Sheet/QXHDRMergeViewController.h"
#include "Classes/HDR/Validation/QXVtrValidateURLs.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Common/KRCommonEnvironment.h"
#include "Platform/QXDispatch.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

QXHDRMergeDocument::Presenter& presenter()
{
    static QXHDRMergeDocument::Presenter instance;
    return instance;
}

// The sheets' hosts, while their windows are open.
std::vector<std::shared_ptr<QXHDRMergeDocument>>& hosts()
{
    // These are owning references, so a caller of showMergeSheet may drop the returned pointer
    // while the sheet stays open.
    static std::vector<std::shared_ptr<QXHDRMergeDocument>> instance;
    return instance;
}

// Under the top edge of its window, centred across it, as a sheet comes down from the title
// bar; without a window, centred on the screen. Kept on the window's screen.
void placeSheet(QWidget* sheet, const QWidget* parent)
{
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    QPoint topLeft;
    if (parent) {
        const QRect frame = parent->geometry();
        // For a window at x 100 and 1000 wide, the centre is 599, so a sheet 900 wide starts at
        // 599 - 450 = 149.
        topLeft = QPoint(frame.center().x() - sheet->width() / 2, frame.top());
    } else {
        topLeft = available.center() - QPoint(sheet->width() / 2, sheet->height() / 2);
    }
    if (!available.isEmpty()) {
        // std::clamp needs its upper bound to be no lower than its lower one. The inner max keeps
        // that true for a sheet wider than the screen, which then sits at the left edge.
        topLeft.setX(std::clamp(topLeft.x(), available.left(), std::max(available.left(), available.right() - sheet->width())));
        topLeft.setY(std::clamp(topLeft.y(), available.top(), std::max(available.top(), available.bottom() - sheet->height())));
    }
    sheet->move(topLeft);
}

} // namespace

void QXHDRMergeDocument::setDocumentPresenter(Presenter p)
{
    presenter() = std::move(p);
}

std::shared_ptr<QXHDRMergeDocument> QXHDRMergeDocument::showMergeSheet(const QList<QUrl>& urls, QWidget* over)
{
    if (urls.isEmpty())
        return nullptr;
    auto host = QXDocument::create<QXHDRMergeDocument>();
    host->m_bracketURLs = urls;
    QWidget* parent = over ? over->window() : nullptr;
    // A sheet: a dialog transient for its window and modal to it alone, so other documents stay
    // usable (the desktop's window managers know dialogs, not sheets).
    auto* window = new QWidget(parent, parent ? Qt::Dialog : Qt::Window);
    if (parent)
        window->setWindowModality(Qt::WindowModal);
    // Closing therefore deletes the window, and its destroyed signal is what releases the host
    // below.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QXSLocalization::localizedStringForKey(QStringLiteral("Merge to HDR")));
    host->m_sheetWindow = window;
    host->addWindowController(window);
    host->appState()->transitStartWithRelease(QXModeHDRMerge);
    auto* sheet = new QXHDRMergeViewController(host, urls, window);
    host->m_sheet = sheet;
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheet);
    // Enter in the merge mode creates; Esc cancels, through the document's commands.
    const std::weak_ptr<QXHDRMergeDocument> weak = host;
    // Qt gives Return and the keypad's Enter separate key codes, so both are bound to the same
    // reaction.
    for (const auto& [key, mark] : { std::pair { Qt::Key_Return, QXUIIdEnterReaction }, { Qt::Key_Enter, QXUIIdEnterReaction },
             { Qt::Key_Escape, QXUIIdEscReaction } }) {
        auto* shortcut = new QShortcut(QKeySequence(key), window);
        // The shortcut holds the host weakly, so the window's connections do not keep the document
        // alive.
        QObject::connect(
            shortcut, &QShortcut::activated, window, whileAlive(weak, [mark = mark](const auto& self) {
                if (self->reaction())
                    self->reaction()->reactionMark(mark);
            }));
    }
    hosts().push_back(host);
    // The raw pointer is only compared, never followed. Erasing the entry gives up the list's hold
    // on the host.
    QObject::connect(window, &QObject::destroyed, [raw = host.get()] {
        auto& list = hosts();
        std::erase_if(list, [raw](const auto& held) { return held.get() == raw; });
    });
    // No wider or taller than its window where the window leaves room for the sheet's least size.
    QSize size(900, 560);
    // In a window of 800 by 500 the sheet shrinks from 900 by 560 to 760 by 460, then grows again
    // if its layout needs more.
    if (parent)
        size = size.boundedTo(parent->size() - QSize(40, 40)).expandedTo(window->minimumSizeHint());
    window->resize(size);
    // Must follow the resize, since the position is worked out from the sheet's width and height.
    placeSheet(window, parent);
    window->show();
    sheet->hdrMergeControllerShow();
    return host;
}

std::shared_ptr<QXHDRMergeDocument> QXHDRMergeDocument::resultDocument(const QList<QUrl>& urls,
    const std::shared_ptr<QXHDRSettings>& settings)
{
    if (urls.isEmpty())
        return nullptr;
    auto result = QXDocument::create<QXHDRMergeDocument>();
    result->m_bracketURLs = urls;
    // Without settings from the caller, the stored ones are used.
    const auto chosen = settings ? settings : std::make_shared<QXHDRSettings>(QXHDRSettings::storedSettings());
    QStringList paths;
    for (const QUrl& url : urls)
        paths.append(url.toLocalFile());
    result->setMergedBrackets(paths, chosen);
    // Named after the reference bracket, as the merge's picture is drawn from it.
    const qint64 reference = std::clamp<qint64>(chosen->ghostRefImageIdx(), 0, urls.size() - 1);
    // The clamp above keeps the index inside the list: with three files, 5 picks the last and -1
    // the first.
    result->setURL(urls.value(reference));
    return result;
}

void QXHDRMergeDocument::runMergeToHDR(QWidget* window)
{
    QFileDialog panel(window, QXSLocalization::localizedStringForKey(QStringLiteral("Merge to HDR")));
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFiles);
    QStringList patterns;
    // Each extension is listed in both cases, so "tif" gives "*.tif" and "*.TIF", for file systems
    // where case matters.
    for (const QString& extension : KRCommonEnvironment::current().allowedExtensionsForDocumentType(QStringLiteral("ImageType")))
        patterns << QStringLiteral("*.%1").arg(extension) << QStringLiteral("*.%1").arg(extension.toUpper());
    panel.setNameFilter(QXSLocalization::localizedStringForKey(QStringLiteral("Images")) + QStringLiteral(" (%1)").arg(patterns.join(u' ')));
    if (panel.exec() != QDialog::Accepted)
        return;
    const QList<QUrl> urls = panel.selectedUrls();
    // A bracket is two exposures or more, alike in every way but their exposure.
    if (urls.size() < 2 || !QXVtrValidateURLs::validateURLs(urls))
        return;
    showMergeSheet(urls, window);
}

void QXHDRMergeDocument::reactionQXUIIdCreateHDR(const QVariant& object)
{
    const QVariantMap payload = object.toMap();
    // A missing entry converts to an empty list here, which ends the reaction, and to null
    // settings below, which makes resultDocument fall back to the stored ones.
    const QList<QUrl> urls = payload.value(QXHDRMergeViewController::kUrlsKey).value<QList<QUrl>>();
    const auto settings = payload.value(QXHDRMergeViewController::kHdrSettingsModelKey).value<std::shared_ptr<QXHDRSettings>>();
    if (urls.isEmpty())
        return;
    const auto result = resultDocument(urls, settings);
    // The result is a document of its own, so the sheet and its host can go before it is
    // presented.
    closeSheet();
    if (result && presenter())
        presenter()(result);
}

void QXHDRMergeDocument::reactionQXUIIdCancelHDR(const QVariant&)
{
    closeSheet();
}

void QXHDRMergeDocument::closeSheet()
{
    // The completion below captures these guarded copies rather than the document, so it does not
    // depend on the host still existing when it runs.
    QPointer<QWidget> window = m_sheetWindow;
    QPointer<QXHDRMergeViewController> sheet = m_sheet;
    // With no sheet there is nothing to hide first, so the window is closed directly.
    if (!sheet) {
        if (window)
            window->close();
        return;
    }
    // The window closes only once the sheet has finished hiding. Both pointers are tested again,
    // as either widget may have been destroyed by then.
    sheet->hdrMergeControllerHideWithCompletion([window, sheet] {
        if (sheet)
            sheet->deleteLater();
        if (window)
            window->close();
    });
}
