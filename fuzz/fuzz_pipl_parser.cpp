/*
 * Feeds arbitrary bytes to a fresh resource parser per input, ignoring what it makes of them.
 */
#include "Classes/PluginHost/QXPSRSRCParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QXPSRSRCParser parser;
    parser.parseRsrcContent(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
