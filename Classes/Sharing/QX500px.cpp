/*
 * Forwards the call to the sheet's window controller, which takes key and secret before the image
 * name and image.
 */
#include "Classes/Sharing/QX500px.h"

#include "Classes/Sharing/QX500pxSheet/QX500pxWindowController.h"

void QX500px::show500pxInWindow(QWidget* window, const QImage& imageToLoad, const QString& imageName,
                                const QString& apiKey, const QString& apiSecret, const QVariantMap& userInfo)
{
    QX500pxWindowController::show500pxInWindow(window, apiKey, apiSecret, imageName, imageToLoad, userInfo);
}
