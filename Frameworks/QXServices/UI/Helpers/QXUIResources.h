#pragma once

#include <QString>

// The application's resource folder (Resources/ beside the executable) and a
// file in it; the interface reads its property lists and images from there.
QString qxuiResourcesPath();
QString qxuiResourcePath(const QString& name);
