#include "Classes/Application/Progress/QXProgressSheet.h"

#include "Classes/Application/Window/QXWindow.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "Frameworks/QXServices/UI/Progress/QXProgressWindow.h"

#include <QCoreApplication>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {

const char* const kSheetProperty = "QXProgressSheet";

class Sheet : public QWidget {
public:
    explicit Sheet(QWidget* window)
        : QWidget(window, Qt::Dialog | Qt::FramelessWindowHint)
    {
        setObjectName(QStringLiteral("QXProgressSheet"));
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
};

// The work is done: the sheet that fades out takes no more input, so what the user types or
// clicks meanwhile reaches the window. A shown window keeps its modality until it is shown
// again, so it goes away for an instant and comes back where it was; the keys go back to the
// window when the sheet had them.
void letInputThrough(QWidget& sheet)
{
    const bool hadKeys = sheet.isActiveWindow();
    const QPoint at = sheet.pos();
    sheet.hide();
    sheet.setWindowModality(Qt::NonModal);
    sheet.setWindowFlags(sheet.windowFlags() | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    sheet.setAttribute(Qt::WA_ShowWithoutActivating);
    sheet.move(at);
    sheet.show();
    if (QWidget* window = sheet.parentWidget(); window && hadKeys)
        window->activateWindow();
}

} // namespace

void QXProgressSheet::install()
{
    QXProgress::setPresenter(std::make_shared<QXProgressSheet>());
}

QRect QXProgressSheet::proposedSheetRect(QWidget* window, QSize size)
{
    auto* document = dynamic_cast<QXWindow*>(window);
    const int top = document && document->topbarContainer()->isVisible() ? document->topbarContainer()->height() : 0;
    return QRect(QPoint((window->width() - size.width()) / 2, top), size);
}

QWidget* QXProgressSheet::sheetForWindow(QWidget* window)
{
    return window ? window->property(kSheetProperty).value<QWidget*>() : nullptr;
}

void QXProgressSheet::present(QXProgressWindow* panel, QWidget* window, bool animated)
{
    Q_UNUSED(animated); // sheets slide in where the platform animates them; here they appear
    auto* sheet = new Sheet(window);
    panel->setShowDisabledBackground(false);
    panel->setParent(sheet);
    sheet->layout()->addWidget(panel);
    panel->show();
    const QSize size(panel->card()->width() + 2 * kMargin, panel->card()->height() + 2 * kMargin);
    sheet->resize(size);
    QRect placed = proposedSheetRect(window, size);
    auto* document = dynamic_cast<QXWindow*>(window);
    if (document && document->windowController())
        placed = document->windowController()->positionSheet(placed);
    sheet->move(window->mapToGlobal(placed.topLeft()));
    window->setProperty(kSheetProperty, QVariant::fromValue<QWidget*>(sheet));
    sheet->show();
    sheet->raise();
}

void QXProgressSheet::dismiss(QXProgressWindow* panel, QWidget* window, bool animated, std::function<void()> done)
{
    QPointer<QWidget> sheet = panel ? panel->parentWidget() : nullptr;
    if (window && sheetForWindow(window) == sheet)
        window->setProperty(kSheetProperty, QVariant());
    // Once, whether the fade ends or the window takes the sheet with it first.
    auto finished = std::make_shared<bool>(false);
    const auto finish = [sheet, done, finished] {
        if (*finished)
            return;
        *finished = true;
        if (sheet) {
            sheet->hide();
            sheet->deleteLater();
        }
        if (done)
            done();
    };
    if (!sheet || !animated) {
        finish();
        return;
    }
    letInputThrough(*sheet);
    auto* fade = new QPropertyAnimation(sheet, "windowOpacity", sheet);
    fade->setDuration(kFadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    QObject::connect(fade, &QPropertyAnimation::finished, sheet, finish);
    QObject::connect(sheet, &QObject::destroyed, QCoreApplication::instance(), finish);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
