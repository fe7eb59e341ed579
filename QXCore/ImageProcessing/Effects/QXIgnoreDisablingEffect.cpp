/*
 * Makes the effect's parameters of the switchable kind and hands the layer's flag down to them; a
 * parameter that fails the cast is passed over.
 */
#include "QXCore/ImageProcessing/Effects/QXIgnoreDisablingEffect.h"

#include "QXCore/ImageProcessing/Effects/QXIgnoreDisablingParameter.h"

std::shared_ptr<QXIPParameter> QXIgnoreDisablingEffect::makeParameter() const
{
    return std::make_shared<QXIgnoreDisablingParameter>();
}

void QXIgnoreDisablingEffect::setIgnoreDisabling(bool ignore)
{
    if (ignore == m_ignoreDisabling)
        return;
    m_ignoreDisabling = ignore;
    for (const auto& parameter : parameters())
        if (const auto p = std::dynamic_pointer_cast<QXIgnoreDisablingParameter>(parameter))
            p->setIgnoreDisabling(ignore);
}
