#pragma once

#include "Frameworks/QXServices/QXColorAdditions.h"

#include <QColor>
#include <QString>

// The same grey in every channel, as the styles give their greys.
inline QColor qxWhite(double white, double alpha = 1.0)
{
    return QColor::fromRgbF(float(white), float(white), float(white), float(alpha));
}
