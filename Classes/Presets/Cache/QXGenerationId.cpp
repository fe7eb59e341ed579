#include "Classes/Presets/Cache/QXGenerationId.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Record {
    std::weak_ptr<const void> object;
    quint64 id = 0;
};

} // namespace

quint64 qxgeneration::idForObject(const std::shared_ptr<const void>& object)
{
    static std::mutex mutex;
    static std::unordered_map<const void*, Record> records;
    static quint64 next = 0;
    std::lock_guard lock(mutex);
    Record& record = records[object.get()];
    // An expired record at this address belonged to an object that is gone: a new number.
    // So does a live one with another owner (an aliasing pointer to the same address).
    const bool otherOwner = record.object.owner_before(object) || object.owner_before(record.object);
    if (record.id == 0 || record.object.expired() || otherOwner) {
        record.object = object;
        record.id = ++next;
    }
    const quint64 id = record.id;
    if (records.size() > 4096)
        std::erase_if(records, [](const auto& entry) { return entry.second.object.expired(); });
    return id;
}
