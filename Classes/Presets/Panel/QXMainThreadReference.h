#pragma once

#include "Platform/QXDispatch.h"

#include <memory>

// A strong reference to an object of the main thread (a processor, a layer) that work on a queue
// may hold: whichever thread lets go of it last, the object itself is let go on the main thread.
template <class T> class QXMainThreadReference {
public:
    QXMainThreadReference() = default;
    explicit QXMainThreadReference(std::shared_ptr<T> object)
        : m_object(std::move(object))
    {
    }
    QXMainThreadReference(const QXMainThreadReference&) = default;
    QXMainThreadReference& operator=(const QXMainThreadReference&) = delete;
    ~QXMainThreadReference()
    {
        if (m_object && !qxdispatch::isMainThread())
            qxdispatch::asyncMain([object = std::move(m_object)] { });
    }
    const std::shared_ptr<T>& get() const { return m_object; }

private:
    std::shared_ptr<T> m_object;
};
