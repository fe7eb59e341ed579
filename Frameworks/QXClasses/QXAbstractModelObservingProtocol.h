#pragma once

#include <vector>

class QXAbstractModel;

// Base of every model observer. Typed messages live in protocols derived from
// this one (with default bodies where they are optional); a model sends a
// message only to the observers that adopt its protocol.
//
// An observer that goes away leaves every model it observed, and a model that
// goes away forgets its observers, so neither side can call a dead object.
// Models and their observers are used on the main thread.
class QXAbstractModelObservingProtocol {
public:
    QXAbstractModelObservingProtocol() = default;
    // A copy observes nothing: observation is a link, not a value.
    QXAbstractModelObservingProtocol(const QXAbstractModelObservingProtocol&) { }
    QXAbstractModelObservingProtocol& operator=(const QXAbstractModelObservingProtocol&) { return *this; }
    virtual ~QXAbstractModelObservingProtocol();

    // The general "something changed" message of notifyAboutChanges().
    virtual void handleChangesWith(QXAbstractModel* model) { }

private:
    friend class QXAbstractModel;
    std::vector<QXAbstractModel*> m_observedModels;
};
