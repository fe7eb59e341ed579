#pragma once

#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIgnoreDisablingEffectProtocol.h"

// The effect of a layer of type 1: its parameters are QXIgnoreDisablingParameter, and the
// layer switches them all off and on through one flag.
class QXIgnoreDisablingEffect : public QXIPEffect, public QXIgnoreDisablingEffectProtocol {
public:
    static std::shared_ptr<QXIgnoreDisablingEffect> effectWithIdentifier(const QString& identifier,
                                                                         std::shared_ptr<ravx::Image> originalImage = nullptr)
    {
        return makeWithIdentifier<QXIgnoreDisablingEffect>(identifier, std::move(originalImage));
    }
    static std::shared_ptr<QXIgnoreDisablingEffect> effectWithCppEffect(std::shared_ptr<ravx::Effect> cppEffect)
    {
        return makeWithCppEffect<QXIgnoreDisablingEffect>(std::move(cppEffect));
    }

    bool ignoreDisabling() const override { return m_ignoreDisabling; }
    // Gives every parameter the flag; nothing when unchanged.
    void setIgnoreDisabling(bool ignore) override;

protected:
    std::shared_ptr<QXIPParameter> makeParameter() const override;

private:
    bool m_ignoreDisabling = false;
};
