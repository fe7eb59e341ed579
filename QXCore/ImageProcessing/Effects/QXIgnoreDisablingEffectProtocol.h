#pragma once

// An effect whose parameters all park their values while its layer is switched off.
class QXIgnoreDisablingEffectProtocol {
public:
    virtual ~QXIgnoreDisablingEffectProtocol() = default;

    virtual bool ignoreDisabling() const = 0;
    virtual void setIgnoreDisabling(bool ignore) = 0;
};
