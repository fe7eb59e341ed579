#pragma once

#include "Classes/Application/MainView/TouchBar/QXTouchBarButton.h"
#include "Frameworks/QXServices/UI/Base/QXZevAbstractViewController.h"

#include <QHBoxLayout>
#include <QPointer>

// The base of a Touch Bar mode panel: a row of buttons, each carrying the UI id of
// its command and sending it through onReaction.
class QXTouchBarPanelController : public QXZevAbstractViewController {
public:
    QXTouchBarPanelController();

    // A button of the row whose identifier is `identifier`, or nothing.
    QXTouchBarButton* buttonWithIdentifier(const QString& identifier) const;

protected:
    QXTouchBarButton* addReactionButton(const QString& title, const QString& identifier,
        QXTouchBarButton::Type type = QXTouchBarButton::MomentaryPushIn);
    QHBoxLayout* row() const { return m_row; }

private:
    QHBoxLayout* m_row;
};

// The panels of the filter modes: their buttons reach the document only through onReaction.
// `Buttons` lists (title, UI id) pairs.
class QXFilterTouchBarPanelController : public QXTouchBarPanelController {
protected:
    void addButtons(std::initializer_list<std::pair<const char*, const char*>> buttons);
};
