#pragma once

class QXFilterViewController;

// Wires one filter row: its filter model, the header and tool view models over it, the menu
// and the row's own view model, in the order the parts expect. The row is made unbound.
class QXFilterModuleBuilder {
public:
    static QXFilterViewController* filterViewController();
};
