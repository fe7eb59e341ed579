/*
 * Turns a sharpening level and the kind of image into four engine values.
 * sharpenParametersForLevel is the way in: it picks one of the two level tables and covers the
 * levels they lack.
 */
#include "QXCore/ImageProcessing/Effects/QXSharpenParameters.h"

QXSharpenParameters QXSharpenParameters::sharpenParametersWithAmount(double amount, double radius, double masking,
                                                                     double dehalo)
{
    QXSharpenParameters p;
    p.m_amount = amount;
    p.m_radius = radius;
    p.m_masking = masking;
    p.m_dehalo = dehalo;
    return p;
}

QXSharpenParameters QXSharpenParameters::defaultParameters()
{
    return sharpenParametersWithAmount(0, 50, 35, 50);
}

std::optional<QXSharpenParameters> QXSharpenParameters::parametersForLevel(unsigned level)
{
    switch (level) {
    case 1:
        return sharpenParametersWithAmount(15, 25, 60, 20);
    case 2:
    // Levels 2 and 3 share a row here; for RAW images they differ, with amounts 40 and 70.
    case 3:
        return sharpenParametersWithAmount(25, 30, 40, 35);
    default:
        return std::nullopt;
    }
}

std::optional<QXSharpenParameters> QXSharpenParameters::rawParametersForLevel(unsigned level)
{
    switch (level) {
    case 1:
        return sharpenParametersWithAmount(25, 28, 60, 29);
    case 2:
        return sharpenParametersWithAmount(40, 34, 40, 35);
    case 3:
        return sharpenParametersWithAmount(70, 45, 30, 45);
    default:
        return std::nullopt;
    }
}

std::optional<QXSharpenParameters> QXSharpenParameters::sharpenParametersForLevel(unsigned level, bool isRAW)
{
    if (level == 0)
        return std::nullopt;
    const auto known = isRAW ? rawParametersForLevel(level) : parametersForLevel(level);
    // Level 4 has no row in either table, so it gives amount 0, radius 50, masking 35 and dehalo
    // 50 instead of no result.
    return known ? known : defaultParameters();
}
