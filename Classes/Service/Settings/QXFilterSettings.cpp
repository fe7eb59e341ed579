/*
 * Builds a lookup of the effect's parameters by identifier on first use and answers later requests
 * from it.
 */
#include "QXFilterSettings.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

const QXFilterSettings::ParamDict& QXFilterSettings::paramDict() const
{
    // A read without an effect stores an empty map for good, so setEffect must come before the
    // first lookup.
    if (!m_paramDict) {
        ParamDict dict;
        if (const auto effect = this->effect())
            for (const auto& parameter : effect->parameters())
                if (parameter && !dict.contains(parameter->identifier()))
                    dict.insert(parameter->identifier(), parameter); // the first of an identifier, as the effect looks it up
        m_paramDict = std::move(dict);
    }
    return *m_paramDict;
}

std::shared_ptr<QXIPParameter> QXFilterSettings::parameterNamed(const QString& identifier) const
{
    // An unknown identifier yields a default-constructed, null pointer.
    return paramDict().value(identifier);
}
