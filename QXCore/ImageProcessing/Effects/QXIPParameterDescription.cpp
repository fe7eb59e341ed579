#include "QXCore/ImageProcessing/Effects/QXIPParameterDescription.h"

#include <QHash>

#include <bit>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

// Bit for bit, so that NaN bounds find their own entry again.
bool sameRange(const QXIPParameterRange& a, const QXIPParameterRange& b)
{
    return std::bit_cast<std::uint64_t>(a.minValue) == std::bit_cast<std::uint64_t>(b.minValue)
        && std::bit_cast<std::uint64_t>(a.maxValue) == std::bit_cast<std::uint64_t>(b.maxValue)
        && std::bit_cast<std::uint64_t>(a.defaultValue) == std::bit_cast<std::uint64_t>(b.defaultValue);
}

} // namespace

std::shared_ptr<const QXIPParameterDescription> QXIPParameterDescription::engineDescription(
    const QString& identifier, const QXIPParameterRange& range)
{
    // Layers are built on any thread. Few identifiers and ranges exist, so the entries are kept
    // for the process.
    static std::mutex mutex;
    static QHash<QString, std::vector<std::shared_ptr<const QXIPParameterDescription>>> made;
    const std::lock_guard lock(mutex);
    auto& same = made[identifier];
    for (const auto& description : same)
        if (sameRange(description->range, range))
            return description;
    auto description = std::make_shared<QXIPParameterDescription>();
    description->identifier = identifier;
    description->name = identifier;
    description->range = range;
    same.push_back(description);
    return description;
}

const std::shared_ptr<const QXIPParameterDescription>& QXIPParameterDescription::empty()
{
    static const std::shared_ptr<const QXIPParameterDescription> none = std::make_shared<QXIPParameterDescription>();
    return none;
}
