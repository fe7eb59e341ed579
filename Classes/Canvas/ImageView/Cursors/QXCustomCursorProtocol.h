#pragma once

#include <QCursor>

// A view that manages its own cursor: floating panels over the canvas leave it alone.
class QXCustomCursorProtocol {
public:
    virtual ~QXCustomCursorProtocol() = default;
    virtual bool isCustomCursorEnabled() const = 0;
    virtual void setCustomCursorEnabled(bool enabled) = 0;
    virtual QCursor customCursor() const = 0;
    virtual void setCustomCursor(const QCursor& cursor) = 0;
};
