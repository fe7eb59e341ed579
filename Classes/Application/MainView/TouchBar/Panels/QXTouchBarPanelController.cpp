/*
 * Creates the buttons of a panel row, wires each click to onReaction and finds buttons again by
 * identifier. Buttons are children of the panel, so Qt deletes them with it.
 */
#include "Classes/Application/MainView/TouchBar/Panels/QXTouchBarPanelController.h"

#include <QVariant>

namespace {
const char* const kIdentifierProperty = "qxIdentifier";
}

QXTouchBarPanelController::QXTouchBarPanelController()
    : m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
}

QXTouchBarButton* QXTouchBarPanelController::addReactionButton(const QString& title, const QString& identifier, QXTouchBarButton::Type type)
{
    auto* button = new QXTouchBarButton(title, type, 64, this);
    button->setProperty(kIdentifierProperty, identifier);
    button->setIdentifier(identifier);
    // The identifier is set before any click can happen, as onReaction receives just the button.
    connect(button, &QAbstractButton::clicked, this, [this, button] { onReaction(button); });
    m_row->addWidget(button);
    return button;
}

QXTouchBarButton* QXTouchBarPanelController::buttonWithIdentifier(const QString& identifier) const
{
    // With duplicate identifiers the first button found wins.
    for (QXTouchBarButton* button : findChildren<QXTouchBarButton*>())
        if (button->identifier() == identifier)
            return button;
    return nullptr;
}

void QXFilterTouchBarPanelController::addButtons(std::initializer_list<std::pair<const char*, const char*>> buttons)
{
    for (const auto& [title, identifier] : buttons)
        addReactionButton(QString::fromLatin1(title), QString::fromLatin1(identifier));
    // The stretch takes the spare width and keeps the buttons at the left.
    row()->addStretch();
}
