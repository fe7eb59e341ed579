#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Small list, cast and emptiness helpers shared by the model and the panels.
// They work on QList and std::vector alike; elements are compared with ==,
// so lists of shared pointers compare by identity.

// The object as a T when it is one, else nullptr.
template <class T, class U> std::shared_ptr<T> castTo(const std::shared_ptr<U>& object)
{
    return std::dynamic_pointer_cast<T>(object);
}

template <class T, class U> T* castTo(U* object)
{
    return dynamic_cast<T*>(object);
}

// The elements for which `predicate` answers true, in their order.
template <class Container, class Predicate> Container filteredBy(const Container& list, Predicate&& predicate)
{
    Container result;
    for (const auto& element : list) {
        if (predicate(element))
            result.push_back(element);
    }
    return result;
}

// `transform` of every element, in order.
template <class T, class Transform> auto map(const QList<T>& list, Transform&& transform)
{
    using Result = std::decay_t<std::invoke_result_t<Transform&, const T&>>;
    QList<Result> result;
    result.reserve(list.size());
    for (const auto& element : list)
        result.push_back(transform(element));
    return result;
}

template <class T, class Allocator, class Transform>
auto map(const std::vector<T, Allocator>& list, Transform&& transform)
{
    using Result = std::decay_t<std::invoke_result_t<Transform&, const T&>>;
    std::vector<Result> result;
    result.reserve(list.size());
    for (const auto& element : list)
        result.push_back(transform(element));
    return result;
}

// True for a null or empty text.
inline bool isEmpty(const QString& text)
{
    return text.isEmpty();
}

inline bool isEmpty(const char* text)
{
    return !text || !*text;
}

// True for an invalid or null value and for a value whose text is empty, so a
// dictionary entry that is missing or blank counts as empty.
inline bool isEmpty(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return true;
    return value.canConvert<QString>() && value.toString().isEmpty();
}

// True when `object` is in the list and `toIndex` is a position of it.
template <class Container, class T>
bool canMoveObject(const Container& list, const T& object, qsizetype toIndex)
{
    const auto size = static_cast<qsizetype>(std::size(list));
    if (toIndex < 0 || toIndex >= size)
        return false;
    return std::find(std::begin(list), std::end(list), object) != std::end(list);
}

// Moves the first occurrence of `object` so that it stands at `toIndex`; the
// others keep their order. A refused move (see canMoveObject) changes nothing.
template <class Container, class T> bool moveObject(Container& list, const T& object, qsizetype toIndex)
{
    if (!canMoveObject(list, object, toIndex))
        return false;
    auto begin = std::begin(list);
    auto from = std::find(begin, std::end(list), object);
    auto to = begin + toIndex;
    if (from < to)
        std::rotate(from, from + 1, to + 1);
    else if (to < from)
        std::rotate(to, from, from + 1);
    return true;
}
