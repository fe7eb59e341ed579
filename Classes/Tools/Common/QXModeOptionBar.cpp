/*
 * Common ground for the mode bars: reaches the app state through a weakly held document, builds
 * log tags for transit holds, and makes buttons wired to an action.
 */
#include "Classes/Tools/Common/QXModeOptionBar.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXModeBar.h"

QXModeOptionBar::QXModeOptionBar(QString sourceFileName)
    : m_sourceFileName(std::move(sourceFileName))
{ }

std::shared_ptr<QXAppStateService> QXModeOptionBar::appState() const
{
    const auto document = m_document.lock();
    return document ? document->appState() : nullptr;
}

QString QXModeOptionBar::holdTag(const char* function, int line) const
{
    return QStringLiteral("[%1 %2]:%3").arg(m_sourceFileName, QLatin1String(function)).arg(line);
}

QXButton* QXModeOptionBar::makeButton(const QString& title, const QString& toolTip, std::function<void()> action)
{
    QXButton* made = qxmodebar::paddedButton(this, title, toolTip);
    connect(made, &QAbstractButton::clicked, this, std::move(action));
    return made;
}
