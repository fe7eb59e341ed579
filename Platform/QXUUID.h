#pragma once

#include <QString>

// A fresh random UUID as upper-case 8-4-4-4-12 text.
QString qxNewUUIDString();
// True for upper- or lower-case 8-4-4-4-12 hexadecimal text without braces.
bool qxIsCanonicalUUID(const QString& text);
