#pragma once

// What the service locator makes for a document's app state.
class QXAppStateProtocol {
public:
    virtual ~QXAppStateProtocol() = default;
};
