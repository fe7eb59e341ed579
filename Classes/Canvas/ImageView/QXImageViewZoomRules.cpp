/*
 * Keeps one process-wide rule in a function-local static: installing again replaces it, and
 * installing an empty function allows zoom everywhere.
 */
#include "Classes/Canvas/ImageView/QXImageViewZoomRules.h"

namespace qximageviewrules {

static Rule& installed()
{
    static Rule rule;
    return rule;
}

void install(Rule rule)
{
    installed() = std::move(rule);
}

bool isZoomEnabledInMode(quint64 mode)
{
    const Rule& rule = installed();
    return !rule || rule(kZoomInMark, mode);
}

} // namespace qximageviewrules
