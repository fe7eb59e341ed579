#pragma once

#include <QtGlobal>

#include <memory>

// A number that names one live object for as long as it lives and is never given to another,
// even one that later reuses its address: cache keys are built from these, so a new image or
// layer list can never hit the thumbnails of an earlier one.
namespace qxgeneration {

quint64 idForObject(const std::shared_ptr<const void>& object);

template <class T> quint64 generationId(const std::shared_ptr<T>& object)
{
    return object ? idForObject(std::static_pointer_cast<const void>(object)) : 0;
}

} // namespace qxgeneration
