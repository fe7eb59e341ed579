#pragma once

#include <QtGlobal>

#include <functional>

// The per-mode rule the image view asks before a wheel, trackpad or magnify event may zoom
// or scroll: whether the UI rules enable zoom in (UI mark 116) in an app mode. The command
// layer installs its rules service here; until it does, zoom is allowed in every mode.
namespace qximageviewrules {

constexpr qint64 kZoomInMark = 116; // QXUIIdZoomIn

using Rule = std::function<bool(qint64 mark, quint64 mode)>;
void install(Rule rule);
bool isZoomEnabledInMode(quint64 mode);

} // namespace qximageviewrules
