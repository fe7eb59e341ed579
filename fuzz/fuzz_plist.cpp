// Property-list reader: any bytes must give a value or a clear error, and
// whatever was read must write out and read back.
#include "Platform/QXPropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QXError error;
    std::optional<QVariant> value = QXPropertyList::read(bytes, &error);
    if (!value) {
        if (!error.isError() || error.localizedDescription().isEmpty())
            std::abort();
        return 0;
    }
    for (auto format : { QXPropertyList::Format::Binary, QXPropertyList::Format::Xml }) {
        const QByteArray written = QXPropertyList::write(*value, format);
        if (written.isEmpty())
            continue; // e.g. text holding NUL, which is refused on writing
        if (!QXPropertyList::read(written))
            std::abort();
    }
    return 0;
}
