#pragma once

#include <QString>

// Paths written on Windows reach us inside projects and presets made there.
// These helpers read them without ever treating them as local paths.

// True for a drive path ("C:\...", "C:/...") or a UNC path ("\\server\...").
bool isWinPath(const QString& path);

// The last component of a Windows path, split at '\' or '/' with trailing
// separators ignored; empty for a bare root such as "C:\" or "\\".
QString lastWinPathComponent(const QString& path);
