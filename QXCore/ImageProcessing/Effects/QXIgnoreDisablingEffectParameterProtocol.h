#pragma once

// A parameter of a layer that is switched off as a whole: while disabling is ignored the
// engine sees the default and the user's value waits as the restored value.
class QXIgnoreDisablingEffectParameterProtocol {
public:
    virtual ~QXIgnoreDisablingEffectParameterProtocol() = default;

    virtual bool ignoreDisabling() const = 0;
    virtual void setIgnoreDisabling(bool ignore) = 0;
    virtual double restoredValue() const = 0;
    virtual void setRestoredValue(double value) = 0;
};
