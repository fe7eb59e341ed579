/*
 * Checks whether a list of images can be used as one exposure bracket and tells the user why not.
 * validateURLs() runs the checks in order and stops at the first failure, so at most one alert
 * appears. The checks here ask qxhdrbracket for the index of the first offending file, where a
 * negative result means none. Their alerts all end in showAlertWithMessageText(), which uses the
 * presenter if one is set and otherwise a message box.
 */
#include "Classes/HDR/Validation/QXVtrValidateURLs.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "QXCore/Services/ImageIO/HDRBracket.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace {

QXVtrValidateURLs::Presenter& presenter()
{
    // Starts as an empty std::function, which showAlertWithMessageText() takes as the sign to open
    // a message box.
    static QXVtrValidateURLs::Presenter instance;
    return instance;
}

QString localized(const QString& key) { return QXSLocalization::localizedStringForKey(key); }

} // namespace

void QXVtrValidateURLs::setAlertPresenterForTesting(Presenter p)
{
    // Applies to the whole process and lasts until replaced; an empty function brings the message
    // box back.
    presenter() = std::move(p);
}

bool QXVtrValidateURLs::validateURLs(const QList<QUrl>& urls)
{
    // The chain short-circuits, so the comparisons are reached only when the files have passed the
    // opening check, and a later check never runs after a failed one.
    return validateURLsCount(urls) && validateCanOpenURLs(urls) && validateImageFormats(urls)
        && validateImageSizes(urls) && validateImageOrientations(urls) && validateBitsPerComponent(urls);
}

bool QXVtrValidateURLs::validateCanOpenURLs(const QList<QUrl>& urls)
{
    const int at = qxhdrbracket::firstUnopenable(urls);
    if (at >= 0)
        showAlertFileCouldNotBeOpened(urls[at]);
    return at < 0;
}

bool QXVtrValidateURLs::validateImageFormats(const QList<QUrl>& urls)
{
    const bool same = qxhdrbracket::firstOtherFileType(urls) < 0;
    if (!same)
        showAlertDifferentFileFormats();
    return same;
}

bool QXVtrValidateURLs::validateImageSizes(const QList<QUrl>& urls)
{
    const int at = qxhdrbracket::firstOtherPixelSize(urls);
    if (at < 0)
        return true;
    // The index is zero-based and the alert counts from one: if the third file differs, at is 2
    // and the text says image #3. A non-negative index also means the list has a first element to
    // compare with.
    showAlertDifferentImage(at + 1, QSizeF(qxhdrbracket::storedPixelSize(urls.first())),
        QSizeF(qxhdrbracket::storedPixelSize(urls[at])));
    return false;
}

bool QXVtrValidateURLs::validateImageOrientations(const QList<QUrl>& urls)
{
    const bool same = qxhdrbracket::firstOtherOrientation(urls) < 0;
    if (!same)
        showAlertDifferentImageOrientation();
    return same;
}

bool QXVtrValidateURLs::validateBitsPerComponent(const QList<QUrl>& urls)
{
    const bool same = qxhdrbracket::firstOtherBitsPerComponent(urls) < 0;
    if (!same)
        showAlertDifferentBitsPerChannel();
    return same;
}

int QXVtrValidateURLs::orientationForImageSource(const std::shared_ptr<QXImageSource>& source)
{
    return qxhdrbracket::orientationOf(source);
}

int QXVtrValidateURLs::bitsPerComponentForImageSource(const std::shared_ptr<QXImageSource>& source)
{
    return qxhdrbracket::bitsPerComponentOf(source);
}

QString QXVtrValidateURLs::applicationName()
{
    return QXServiceUtils::applicationName();
}

void QXVtrValidateURLs::showAlertFileCouldNotBeOpened(const QUrl& url)
{
    // The text is looked up with its placeholder still in it and filled in afterwards, so the key
    // stays the same for every file name.
    showAlertWithMessageText(
        localized(QStringLiteral("The file \"%1\" could not be opened.")).arg(QFileInfo(url.toLocalFile()).fileName()),
        localized(QStringLiteral("It may be damaged or use a file format that %1 doesn\u2019t recognize."))
            .arg(applicationName()));
}

void QXVtrValidateURLs::showAlertDifferentFileFormats()
{
    showAlertWithMessageText(
        localized(QStringLiteral("Error")), localized(QStringLiteral("All images should have the same file extension.")));
}

void QXVtrValidateURLs::showAlertDifferentImage(int position, const QSizeF& firstSize, const QSizeF& secondSize)
{
    showAlertWithMessageText(localized(QStringLiteral("First image is %1x%2 but image #%3 is %4x%5."))
                                 .arg(int(firstSize.width()))
                                 .arg(int(firstSize.height()))
                                 .arg(position)
                                 .arg(int(secondSize.width()))
                                 .arg(int(secondSize.height())),
        localized(QStringLiteral("Images do not have the same width and height.")));
}

void QXVtrValidateURLs::showAlertDifferentImageOrientation()
{
    showAlertWithMessageText(
        localized(QStringLiteral("Error")), localized(QStringLiteral("Images do not have the same orientation")));
}

void QXVtrValidateURLs::showAlertDifferentBitsPerChannel()
{
    showAlertWithMessageText(localized(QStringLiteral("Error")),
        localized(QStringLiteral("Images do not have the same number of bits per channel.")));
}

void QXVtrValidateURLs::showAlertWithMessageText(const QString& messageText, const QString& informativeText)
{
    if (presenter()) {
        presenter()(messageText, informativeText);
        return;
    }
    // The box starts without buttons because the translated OK is added below.
    QMessageBox box(QMessageBox::Warning, QString(), messageText, QMessageBox::NoButton, QApplication::activeWindow());
    box.setInformativeText(informativeText);
    box.addButton(QXSLocalization::localizedStringForKey(QStringLiteral("OK"), QStringLiteral("Title for OK button")),
        QMessageBox::AcceptRole);
    box.setWindowModality(Qt::ApplicationModal);
    // Blocks until the user closes the box, so the failed check returns false only after that.
    box.exec();
}
