/*
 * Keeps one process-wide table of factories with the modes each serves, and builds a canvas's own
 * set of mode objects from it. A registration affects only later makeModes() calls; sets already
 * made keep their objects.
 */
#include "Classes/Canvas/Modes/QXCanvasModeRegistry.h"

#include "Classes/Canvas/Modes/QXCanvasMode.h"

#include <algorithm>

namespace qxcanvasmodes {

namespace {

struct Entry {
    std::vector<quint64> modes;
    Factory factory;
};

std::vector<Entry>& entries()
{
    // Built on first use, so a registration made during static initialization still finds a
    // constructed table.
    static std::vector<Entry> table;
    return table;
}

} // namespace

void registerMode(const std::vector<quint64>& modes, Factory factory)
{
    auto& table = entries();
    // A mode served twice goes to the later registration.
    for (auto& entry : table)
        std::erase_if(entry.modes,
            [&](quint64 mode) { return std::find(modes.begin(), modes.end(), mode) != modes.end(); });
    // An entry stripped of all its modes would still make an object that no mode leads to.
    // Registering {B} after {A, B} leaves {A} and {B}.
    std::erase_if(table, [](const Entry& entry) { return entry.modes.empty(); });
    table.push_back({ modes, std::move(factory) });
}

Modes makeModes(QXPreviewViewController& canvas)
{
    Modes made;
    for (const auto& entry : entries()) {
        auto object = entry.factory(canvas);
        if (!object)
            continue;
        // These plain pointers stay valid after the move below, because moving a unique_ptr leaves
        // the object where it is.
        for (const quint64 mode : entry.modes)
            made.byMode[mode] = object.get();
        made.objects.push_back(std::move(object));
    }
    return made;
}

} // namespace qxcanvasmodes
