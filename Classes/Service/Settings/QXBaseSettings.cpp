#include "QXBaseSettings.h"

#include <algorithm>
#include <cmath>

double QXBaseSettings::steppedValue(double value, double step, double factor, double minimum, double maximum)
{
    float stepped = float(value + step * factor);
    if (std::isnan(stepped) || stepped > float(maximum))
        stepped = float(maximum);
    if (stepped < float(minimum))
        stepped = float(minimum);
    return stepped;
}

int QXBaseSettings::addObserver(Observer handleChangesWith)
{
    const int token = m_nextToken++;
    m_observers.emplace_back(token, std::move(handleChangesWith));
    return token;
}

void QXBaseSettings::removeObserver(int token)
{
    std::erase_if(m_observers, [token](const auto& entry) { return entry.first == token; });
}

void QXBaseSettings::notifyAboutChanges()
{
    // A copy, so an observer may remove itself while being told.
    const auto observers = m_observers;
    for (const auto& entry : observers)
        entry.second(*this);
}
