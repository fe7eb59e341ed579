#pragma once

#include <QString>
#include <QStringList>

// Full paths of the entries of `directory` (files and folders, without "."
// and ".." and hidden entries), oldest modification first; entries modified
// at the same moment keep name order so the listing is stable. Empty when the
// folder cannot be read.
QStringList filesSortedByModDateFromDir(const QString& directory);
