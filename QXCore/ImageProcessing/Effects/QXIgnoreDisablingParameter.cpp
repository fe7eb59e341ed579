/*
 * Swaps the value for the default while the flag is set, then puts it back.
 */
#include "QXCore/ImageProcessing/Effects/QXIgnoreDisablingParameter.h"

void QXIgnoreDisablingParameter::setIgnoreDisabling(bool ignore)
{
    // Parking twice would store the default as the user's value.
    if (ignore == m_ignoreDisabling)
        return;
    m_ignoreDisabling = ignore;
    validateVisibleValue();
}

void QXIgnoreDisablingParameter::validateVisibleValue()
{
    if (m_ignoreDisabling) {
        m_restoredValue = value();
        setValue(defaultValue());
    } else {
        setValue(m_restoredValue);
    }
}
