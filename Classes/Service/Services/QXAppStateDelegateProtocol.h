#pragma once

#include <QtGlobal>

// The document behind an app state: runs the UI marks the app state sends.
class QXAppStateDelegateProtocol {
public:
    virtual ~QXAppStateDelegateProtocol() = default;
    virtual void reactionMark(qint64 mark) = 0;
};
