/*
 * Keeps copied masks in a process-wide table guarded by one mutex, and translates masks to and
 * from the bytes stored there. The table treats its data as opaque; encodeMask and decodeMask
 * alone know the layout. A copy therefore encodes and then calls setData, and a paste passes the
 * result of dataForType to decodeMask.
 */
#include "QXCore/ImageProcessing/QXMaskPasteboard.h"

#include "QXCore/ImageProcessing/Masks/QXIPMask.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

struct Store {
    std::mutex mutex;
    QHash<QString, QHash<QString, QByteArray>> boards; // name → type → data
};

Store& store()
{
    // Built on first use, which the language makes thread-safe.
    static Store shared;
    return shared;
}

} // namespace

void QXMaskPasteboard::clearContents(const QString& name)
{
    Store& s = store();
    const std::lock_guard lock(s.mutex);
    s.boards.remove(name);
}

bool QXMaskPasteboard::setData(const QString& name, const QByteArray& data, const QString& type)
{
    if (name.isEmpty() || type.isEmpty())
        return false;
    Store& s = store();
    const std::lock_guard lock(s.mutex);
    // Creates the board when the name is new; data already held under the same type is replaced.
    s.boards[name].insert(type, data);
    return true;
}

std::optional<QByteArray> QXMaskPasteboard::dataForType(const QString& name, const QString& type)
{
    Store& s = store();
    const std::lock_guard lock(s.mutex);
    const auto board = s.boards.constFind(name);
    if (board == s.boards.constEnd())
        return std::nullopt;
    const auto data = board->constFind(type);
    if (data == board->constEnd())
        return std::nullopt;
    return *data;
}

QByteArray QXMaskPasteboard::encodeMask(const QXIPMask& mask)
{
    // The upper limits keep each side within the header's signed 32-bit fields.
    if (!mask.hasCompleteBuffer() || mask.width() <= 0 || mask.height() <= 0 || mask.width() > INT32_MAX
        || mask.height() > INT32_MAX)
        return {};
    const std::int32_t size[2] = { std::int32_t(mask.width()), std::int32_t(mask.height()) };
    const std::vector<float>& values = *mask.buffer();
    QByteArray data;
    data.reserve(kHeaderSize + qsizetype(values.size() * sizeof(float)));
    data.append(reinterpret_cast<const char*>(size), sizeof(size));
    data.append(reinterpret_cast<const char*>(values.data()), qsizetype(values.size() * sizeof(float)));
    return data;
}

std::shared_ptr<QXIPMask> QXMaskPasteboard::decodeMask(const QByteArray& data, const ravx::_Size<int>& expectedSize)
{
    if (data.size() < kHeaderSize)
        return nullptr;
    std::int32_t size[2];
    // Copied rather than cast, since the byte array promises no alignment for integers.
    std::memcpy(size, data.constData(), sizeof(size));
    if (size[0] <= 0 || size[1] <= 0 || size[0] != expectedSize.width || size[1] != expectedSize.height)
        return nullptr;
    // 64-bit arithmetic: the header's sides may not overflow the length check.
    const std::int64_t count = std::int64_t(size[0]) * std::int64_t(size[1]);
    // The length must fit exactly: a 2 × 3 mask takes 8 + 6 × 4 = 32 bytes, and 31 or 33 are
    // refused. Checking before the allocation below keeps a header from requesting more memory
    // than its data fills.
    if (std::int64_t(data.size()) - kHeaderSize != count * std::int64_t(sizeof(float)))
        return nullptr;
    std::vector<float> values(static_cast<size_t>(count));
    std::memcpy(values.data(), data.constData() + kHeaderSize, values.size() * sizeof(float));
    // A mask holds coverage: anything outside 0…1 is kept inside it, and not-a-number is none.
    for (float& value : values)
        value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    return std::make_shared<QXIPMask>(QSizeF(size[0], size[1]), std::move(values));
}
