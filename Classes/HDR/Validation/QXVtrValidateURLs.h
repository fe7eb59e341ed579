#pragma once

#include <QList>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QXImageSource;

// Checks that files can be used together as the exposures of one bracket: each opens,
// and all share file type, stored pixel size, orientation and bits per component. The
// first failure shows its alert (application-modal) and answers false.
class QXVtrValidateURLs {
public:
    static bool validateURLs(const QList<QUrl>& urls);

    static bool validateURLsCount(const QList<QUrl>& urls) { return (void)urls, true; }
    static bool validateCanOpenURLs(const QList<QUrl>& urls);
    static bool validateImageFormats(const QList<QUrl>& urls);
    static bool validateImageSizes(const QList<QUrl>& urls);
    static bool validateImageOrientations(const QList<QUrl>& urls);
    static bool validateBitsPerComponent(const QList<QUrl>& urls);

    // 1 when absent or unreadable; 0 bits for a source that cannot be read.
    static int orientationForImageSource(const std::shared_ptr<QXImageSource>& source);
    static int bitsPerComponentForImageSource(const std::shared_ptr<QXImageSource>& source);
    static QString applicationName();

    static void showAlertFileCouldNotBeOpened(const QUrl& url);
    static void showAlertDifferentFileFormats();
    static void showAlertDifferentImage(int position, const QSizeF& firstSize, const QSizeF& secondSize);
    static void showAlertDifferentImageOrientation();
    static void showAlertDifferentBitsPerChannel();
    static void showAlertWithMessageText(const QString& messageText, const QString& informativeText);

    // Where alerts go; by default a modal message box. Tests record them instead.
    using Presenter = std::function<void(const QString& messageText, const QString& informativeText)>;
    static void setAlertPresenterForTesting(Presenter presenter);
};
