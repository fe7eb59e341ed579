/*
 * Answers from a map keyed by the path text and measures on a miss, so two spellings of one path
 * are measured separately.
 */
#include "QXCore/Services/History/QXAsShotWhiteBalanceCache.h"

#include "QXCore/Services/ImageIO/QXImageUtils.h"

QXAsShotWhiteBalanceCache::QXAsShotWhiteBalanceCache()
    : m_measure([](const QString& imagePath) -> std::optional<Values> {
        Values values;
        if (!QXImageUtils::getTemperature(&values.temperature, &values.tint, imagePath))
            return std::nullopt;
        return values;
    })
{ }

QXAsShotWhiteBalanceCache::QXAsShotWhiteBalanceCache(Measure measure)
    : m_measure(std::move(measure))
{ }

std::optional<QXAsShotWhiteBalanceCache::Values> QXAsShotWhiteBalanceCache::valuesForImageAtPath(
    const QString& imagePath)
{
    const auto known = m_values.constFind(imagePath);
    // Being in the map is what counts: a stored nullopt is returned as a known failure, without
    // another measurement.
    if (known != m_values.constEnd())
        return *known;
    const std::optional<Values> measured = m_measure ? m_measure(imagePath) : std::nullopt;
    m_values.insert(imagePath, measured);
    return measured;
}
