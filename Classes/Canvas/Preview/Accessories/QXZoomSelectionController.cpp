/*
 * Builds a menu from a fixed list of zoom marks and ties each row to the document. Choosing a row
 * sends its identifier to the document's reaction and leaves the scale itself alone. The ticks are
 * worked out from the app state whenever a row's validator runs. The document is held weakly, so
 * without it a choice does nothing and no row is ticked.
 */
#include "Classes/Canvas/Preview/Accessories/QXZoomSelectionController.h"

#include "Classes/Commands/QXUIConst.h"
#include "Classes/Commands/QXUserInterfaceService.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuItemSettingsApplicationStyle.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"

#include <QWidget>

#include <cmath>

namespace {

// Must differ from the zoom marks it shares the list with.
constexpr qint64 kSeparator = -1;

// Gives 0 for a mark that is not a percentage; titleForMark and validateForMark both rely on that.
int percentForMark(qint64 mark)
{
    switch (mark) {
    case QXUIIdZoom25: return 25;
    case QXUIIdZoom50: return 50;
    case QXUIIdZoom100: return 100;
    case QXUIIdZoom200: return 200;
    case QXUIIdZoom300: return 300;
    case QXUIIdZoom600: return 600;
    case QXUIIdZoom1200: return 1200;
    default: return 0;
    }
}

} // namespace

// The order here is the order of the rows in the menu.
const QList<qint64>& QXZoomSelectionController::predefinedScales()
{
    static const QList<qint64> marks { QXUIIdZoomFit, kSeparator, QXUIIdZoom25, QXUIIdZoom50, QXUIIdZoom100,
                                       QXUIIdZoom200, QXUIIdZoom300, QXUIIdZoom600, QXUIIdZoom1200 };
    return marks;
}

QString QXZoomSelectionController::titleForMark(qint64 mark)
{
    // Fit is handled first because percentForMark has no percentage for it and would leave the
    // title empty.
    if (mark == QXUIIdZoomFit)
        return QXSLocalization::localizedStringForKey(QStringLiteral("Fit to Screen"));
    const int percent = percentForMark(mark);
    return percent ? QXSLocalization::localizedStringForKey(QStringLiteral("%1%").arg(percent)) : QString();
}

std::unique_ptr<QXZoomSelectionController> QXZoomSelectionController::selectionControllerWithMainModel(
    const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    auto controller = std::make_unique<QXZoomSelectionController>();
    controller->setSettings(QXSuperMenuSettingsApplicationStyle::applicationToolBarStyle());
    controller->m_mainModel = mainModel;
    QXUserInterfaceService& service = QXUserInterfaceService::sharedInstance();
    for (const qint64 mark : predefinedScales()) {
        if (mark == kSeparator) {
            controller->addItem(QXSuperMenuItem::separatorItem());
            continue;
        }
        auto item = std::make_shared<QXAppStyleMenuItem>(titleForMark(mark));
        item->setSettings(QXSuperMenuItemSettingsApplicationStyle::applicationToolBarStyle());
        item->setTag(mark);
        // This text is what changeZoomAction later hands to the reaction, so it has to be set for
        // the row to work.
        item->setRepresentedObject(service.identifierForMark(mark));
        // The callbacks hold a plain pointer, so an item must not be used after its controller has
        // gone.
        QXZoomSelectionController* self = controller.get();
        item->setAction([self](QXSuperMenuItem& chosen) { self->changeZoomAction(chosen); });
        // Sets the tick as a side effect, each time from the current state, so no tick has to be
        // updated when the zoom changes.
        item->setValidator([self, mark](QXSuperMenuItem& validated) {
            validated.setState(self->validateForMark(mark) ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
            return true;
        });
        controller->addItem(item);
    }
    return controller;
}

bool QXZoomSelectionController::validateForMark(qint64 mark) const
{
    const auto model = m_mainModel.lock();
    const auto state = model ? model->appState() : nullptr;
    if (!state)
        return false;
    // Fit and a percentage are judged apart, so both rows are ticked when the fitted picture
    // happens to stand at 100%.
    if (mark == QXUIIdZoomFit)
        return state->fitToScreen;
    const int percent = percentForMark(mark);
    // The scale is rounded to a whole percent: 0.996 ticks 100%, while 0.33 ticks nothing. The
    // test for 0 keeps an unknown mark from matching a scale that rounds to 0.
    return percent && std::lround(state->imageScale * 100) == percent;
}

void QXZoomSelectionController::changeZoomAction(QXSuperMenuItem& item)
{
    const auto model = m_mainModel.lock();
    if (const auto reaction = model ? model->reaction() : nullptr)
        reaction->reactionIdentifier(item.representedObject().toString());
}

void QXZoomSelectionController::showFrom(QWidget* sender)
{
    if (!sender)
        return;
    // Once: the menu's left edge lines up with the button's.
    if (settings().popoverOffset().isNull()) {
        // A temporary view is filled only to measure the menu. At a menu width of 200 and a button
        // width of 60 the offset is 100 - 30 = 70.
        QXSuperMenuView content(this);
        content.reload();
        settings().setPopoverOffset(QPointF(content.sizeHint().width() / 2.0 - sender->width() / 2.0, 0));
    }
    show(sender);
}
