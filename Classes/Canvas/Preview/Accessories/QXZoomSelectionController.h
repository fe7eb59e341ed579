#pragma once

#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"

#include <QList>

#include <memory>

class QWidget;
class QXMainModelProtocol;

// The top bar's zoom menu: Fit to Screen, then the fixed percentages. Choosing runs the
// document's reaction with the item's UI id; ticks follow the app state's fit flag and scale.
class QXZoomSelectionController : public QXASuperMenu {
public:
    static const QList<qint64>& predefinedScales();

    static std::unique_ptr<QXZoomSelectionController> selectionControllerWithMainModel(
        const std::shared_ptr<QXMainModelProtocol>& mainModel);

    static QString titleForMark(qint64 mark);
    // Whether the item of `mark` is ticked now.
    bool validateForMark(qint64 mark) const;
    void changeZoomAction(QXSuperMenuItem& item);
    // The first show sets the popover offset (half the menu's width less half the sender's).
    void showFrom(QWidget* sender);

private:
    std::weak_ptr<QXMainModelProtocol> m_mainModel;
};
