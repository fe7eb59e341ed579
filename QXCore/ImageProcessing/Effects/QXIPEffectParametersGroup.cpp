#include "QXCore/ImageProcessing/Effects/QXIPEffectParametersGroup.h"

#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <algorithm>

void QXIPEffectParametersGroup::copyParamsFromTabGroup(const QXIPEffectParametersGroup& source,
                                                       bool overrideNonDefault)
{
    const qsizetype count = std::min(m_parameters.size(), source.m_parameters.size());
    for (qsizetype i = 0; i < count; ++i)
        if (m_parameters[i] && source.m_parameters[i] && m_parameters[i] != source.m_parameters[i])
            m_parameters[i]->copyValuesFromParameter(*source.m_parameters[i], overrideNonDefault);
}
