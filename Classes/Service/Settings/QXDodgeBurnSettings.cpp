#include "QXDodgeBurnSettings.h"

#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include <algorithm>

void QXDodgeBurnSettings::setState(int state)
{
    if (state != m_state) {
        m_state = state;
        setStrength(strengthForState(state));
        setBrushRadius(radiusForState(state));
        setSoftness(softnessForState(state));
    }
    auto& center = QXNotificationCenter::defaultCenter();
    center.post(QXDodgeBurnStateDidChangeNotification, this);
    center.post(QXCursorDidChangeNotification, this);
}

void QXDodgeBurnSettings::setBrushRadius(double radius)
{
    if (radius == m_brushRadius)
        return;
    m_brushRadius = std::clamp(radius, 5.0, 200.0);
    if (m_state >= 0 && m_state <= 2)
        m_radiuses[m_state] = m_brushRadius;
    QXNotificationCenter::defaultCenter().post(QXCursorDidChangeNotification, this);
}

void QXDodgeBurnSettings::setStrength(double strength)
{
    if (strength == m_strength)
        return;
    m_strength = std::clamp(strength, 1.0, 100.0);
    if (m_state == 1 || m_state == 2)
        m_strengths[m_state] = m_strength;
    QXNotificationCenter::defaultCenter().post(QXDodgeBurnStrengthDidChangeNotification, this);
}

void QXDodgeBurnSettings::setSoftness(double softness)
{
    if (softness == m_softness)
        return;
    m_softness = std::clamp(softness, 0.0, 100.0);
    if (m_state >= 0 && m_state <= 2)
        m_softnesses[m_state] = m_softness;
    QXNotificationCenter::defaultCenter().post(QXCursorDidChangeNotification, this);
}

void QXDodgeBurnSettings::changeBrushRadiusWithStep(qint64 step)
{
    setBrushRadius(steppedValue(m_brushRadius, double(step), 6, 5, 200));
}

void QXDodgeBurnSettings::changeStrengthWithStep(qint64 step)
{
    if (m_state == 1 || m_state == 2)
        setStrength(steppedValue(m_strength, double(step), 5, 1, 100));
}

void QXDodgeBurnSettings::changeSoftnessWithStep(qint64 step)
{
    setSoftness(steppedValue(m_softness, double(step), 10, 0, 100));
}

double QXDodgeBurnSettings::strengthForState(int state) const
{
    return state == 1 || state == 2 ? m_strengths[state] : 100;
}

double QXDodgeBurnSettings::radiusForState(int state) const
{
    return state >= 0 && state <= 2 ? m_radiuses[state] : 0;
}

double QXDodgeBurnSettings::softnessForState(int state) const
{
    return state >= 0 && state <= 2 ? m_softnesses[state] : 0;
}

std::shared_ptr<QXIPLayer> QXDodgeBurnSettings::dodgeBurnLayer() const
{
    const auto owner = layer();
    if (!owner)
        return nullptr;
    const auto filters = owner->subLayers();
    return filters.isEmpty() ? nullptr : std::dynamic_pointer_cast<QXIPLayer>(filters.last());
}
