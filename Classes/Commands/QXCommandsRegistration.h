#pragma once

class QXInjectorService;

namespace qxcommands {

// Gives the locator its rows for the validator, the reaction dispatcher and the document's
// command handlers, so every document makes its own on first request, and installs the
// interface service as the panels' identifier-to-mark lookup. Once per locator.
void registerCommandClasses(QXInjectorService& locator);
void registerCommandClasses();

} // namespace qxcommands
