/*
 * Connects mask panels to brush settings that belong to the app state. The raw settings pointer is
 * used only while the weak owner is alive, so the accessors go through brushSettings() and have a
 * fallback for null.
 */
#include "Classes/Application/MainView/TouchBar/Panels/QXMaskTouchBarModels.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Settings/QXBrushSettings.h"

// The observer captures this, so it must be removed before the model goes.
QXMaskTouchBarModel::~QXMaskTouchBarModel()
{
    stopObserving();
}

QXBrushSettings* QXMaskTouchBarModel::brushSettings() const
{
    return m_owner.expired() ? nullptr : m_settings;
}

void QXMaskTouchBarModel::stopObserving()
{
    // The settings live as long as their app state: when it has gone, so has every observer.
    if (m_token && !m_owner.expired() && m_settings)
        m_settings->removeObserver(m_token);
    // Zero means not observing, which makes a second call harmless.
    m_token = 0;
}

void QXMaskTouchBarModel::setBrushSettings(const std::shared_ptr<QXAppStateService>& owner, QXBrushSettings* settings)
{
    if (settings == brushSettings())
        return;
    // Must run before the members are replaced, since the removal needs the old owner, settings
    // and token.
    stopObserving();
    m_owner = owner;
    // Settings without an owner are dropped, because their lifetime could not be checked.
    m_settings = owner ? settings : nullptr;
    if (!m_settings)
        return;
    m_token = m_settings->addObserver([this](QXBaseSettings& changed) {
        if (auto* brush = dynamic_cast<QXBrushSettings*>(&changed))
            handleChangesWith(*brush);
    });
}

void QXMaskTouchBarModel::handleChangesWith(const QXBrushSettings& changed)
{
    if (&changed == brushSettings())
        notifyAboutChanges();
}

int QXBrushTouchBarModel::drawState() const
{
    const QXBrushSettings* settings = brushSettings();
    return settings ? settings->drawState() : -1;
}

double QXBrushTouchBarModel::brushRadius() const
{
    const QXBrushSettings* settings = brushSettings();
    return settings ? settings->brushRadius() : 0;
}

void QXBrushTouchBarModel::updateBrushRadius(double radius)
{
    if (QXBrushSettings* settings = brushSettings())
        settings->setBrushRadius(radius);
}

bool QXGradientTouchBarModel::isShowMask() const
{
    const QXBrushSettings* settings = brushSettings();
    return settings && settings->showMask();
}

bool QXRadialTouchBarModel::isShowMask() const
{
    const QXBrushSettings* settings = brushSettings();
    return settings && settings->showMask();
}
