#pragma once

#include <QString>

// The interface's one way to a localised text: the text of the key, or the key
// itself when there is none.
QString qxuiLocalized(const QString& key, const QString& comment = QString());
