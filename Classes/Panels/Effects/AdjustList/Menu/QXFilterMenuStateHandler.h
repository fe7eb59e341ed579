#pragma once

class QXFilterMenuController;

// Told when a filter menu closes, however it closed.
class QXFilterMenuStateHandler {
public:
    virtual ~QXFilterMenuStateHandler() = default;
    virtual void filterMenuDidClose(QXFilterMenuController*) = 0;
};
