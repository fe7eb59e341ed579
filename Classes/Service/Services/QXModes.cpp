/*
 * Builds mode lists by sign-extending each value, so -1 becomes the largest quint64.
 */
#include "QXModes.h"

QList<quint64> modeArray(int count, const int32_t* modes)
{
    QList<quint64> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.append(quint64(qint64(modes[i])));
    return list;
}
