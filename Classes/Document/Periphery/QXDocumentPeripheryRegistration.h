#pragma once

namespace qxdocumentperiphery {

// Installs the document's periphery: the processor view model every document makes
// when its processor is set. Safe to call more than once.
void registerPeripheryClasses();

} // namespace qxdocumentperiphery
