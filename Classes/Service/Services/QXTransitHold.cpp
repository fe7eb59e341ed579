/*
 * Takes a hold on a transit when built and gives it back once, with a timer that logs a hold kept
 * past its limit.
 */
#include "QXTransitHold.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/QXLogger.h"

#include <QTimer>

QXTransitHold::QXTransitHold(QXAppStateService& appState, QString tag)
    : m_appState(&appState), m_tag(std::move(tag))
{
    // Outside a transit a hold means nothing, as with transitRetain.
    if (appState.currentMode() != QXModeTransit)
        return;
    appState.transitRetain(m_tag);
    m_held = true;
    m_watch = std::make_unique<QTimer>();
    m_watch->setSingleShot(true);
    QObject::connect(m_watch.get(), &QTimer::timeout, [tag = m_tag] {
        QXLOG(QStringLiteral("transit still held after %1 s by %2").arg(kSlowHoldMs / 1000).arg(tag));
    });
    m_watch->start(kSlowHoldMs);
}

QXTransitHold::QXTransitHold(const std::shared_ptr<QXAppStateService>& appState, QString tag)
    : QXTransitHold(*appState, std::move(tag))
{
    m_weakAppState = appState;
    m_weak = true;
}

QXTransitHold::~QXTransitHold()
{
    release();
}

void QXTransitHold::release()
{
    if (!m_held)
        return;
    // Cleared first, so a later call, such as the destructor's, does nothing.
    m_held = false;
    m_watch.reset();
    // m_appState dangles once the app state is gone, so the weak pointer is asked first.
    if (m_weak && m_weakAppState.expired())
        return;
    m_appState->transitRelease(m_tag);
}
