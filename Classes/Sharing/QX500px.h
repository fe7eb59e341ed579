#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>

class QWidget;

inline constexpr double QX500pxVersionNumber = 1.0;
inline const char QX500pxVersionString[] = "@(#)PROGRAM:QX500px  PROJECT:QX500px-1";

// The one entry of the 500px client: a sheet on the window that signs in and
// uploads the image with the user info's EXIF dictionary and camera values.
class QX500px {
public:
    static void show500pxInWindow(QWidget* window, const QImage& imageToLoad, const QString& imageName,
                                  const QString& apiKey, const QString& apiSecret, const QVariantMap& userInfo);
};
