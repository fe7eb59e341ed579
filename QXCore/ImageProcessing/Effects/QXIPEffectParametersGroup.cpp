/*
 * Copies values between two groups by position; null entries are passed over, and so is a
 * parameter object that both groups hold at the same position, which would otherwise copy onto
 * itself.
 */
#include "QXCore/ImageProcessing/Effects/QXIPEffectParametersGroup.h"

#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <algorithm>

void QXIPEffectParametersGroup::copyParamsFromTabGroup(const QXEffectParametersGroupProtocol& source,
                                                       bool overrideNonDefault)
{
    const auto theirs = source.parameters();
    const qsizetype count = std::min(m_parameters.size(), theirs.size());
    for (qsizetype i = 0; i < count; ++i)
        if (m_parameters[i] && theirs[i] && m_parameters[i] != theirs[i])
            m_parameters[i]->copyValuesFromParameter(*theirs[i], overrideNonDefault);
}
