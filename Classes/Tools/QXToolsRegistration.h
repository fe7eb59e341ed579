#pragma once

// The tools' classes made by name: the crop bar for the option bar's factory.
namespace qxtools {
void registerToolClasses();
} // namespace qxtools
