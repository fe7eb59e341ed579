#pragma once

#include <QtGlobal>

// The enabled and hidden state of a UI mark in the document's current mode.
class QXUIValidatorProtocol {
public:
    virtual ~QXUIValidatorProtocol() = default;
    virtual bool enabledMark(qint64 mark) = 0;
    virtual bool hiddenMark(qint64 mark) = 0;
};
