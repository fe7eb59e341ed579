#pragma once

class QWidget;

// An object whose view goes into a container of another controller's view.
class QXContainerProtocol {
public:
    virtual ~QXContainerProtocol() = default;
    virtual QWidget* view() = 0;
};
