#include "Classes/HDR/Validation/QXVtrValidateURLs.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "QXCore/Services/ImageIO/QXImageSource.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace {

QXVtrValidateURLs::Presenter& presenter()
{
    static QXVtrValidateURLs::Presenter instance;
    return instance;
}

QString localized(const QString& key) { return QXSLocalization::localizedStringForKey(key); }

std::shared_ptr<QXImageSource> sourceOf(const QUrl& url)
{
    return QXImageSource::createWithPath(url.toLocalFile());
}

// The stored pixel size (orientation not applied), whole pixels.
QSize storedSize(const QUrl& url)
{
    const auto source = sourceOf(url);
    const auto properties = source ? source->properties() : std::nullopt;
    if (!properties)
        return {};
    return QSize(properties->value(qximageproperty::PixelWidth).toInt(),
        properties->value(qximageproperty::PixelHeight).toInt());
}

// The first file whose value differs from the first file's; -1 when all agree.
template <typename Value> int firstDifferent(const QList<QUrl>& urls, const std::function<Value(const QUrl&)>& value)
{
    if (urls.isEmpty())
        return -1;
    const Value reference = value(urls.first());
    for (int i = 0; i < urls.size(); ++i)
        if (value(urls[i]) != reference)
            return i;
    return -1;
}

} // namespace

void QXVtrValidateURLs::setAlertPresenterForTesting(Presenter p)
{
    presenter() = std::move(p);
}

bool QXVtrValidateURLs::validateURLs(const QList<QUrl>& urls)
{
    return validateURLsCount(urls) && validateCanOpenURLs(urls) && validateImageFormats(urls)
        && validateImageSizes(urls) && validateImageOrientations(urls) && validateBitsPerComponent(urls);
}

bool QXVtrValidateURLs::validateCanOpenURLs(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls)
        if (!QXImageUtils::canOpenImageAtURL(url)) {
            showAlertFileCouldNotBeOpened(url);
            return false;
        }
    return true;
}

bool QXVtrValidateURLs::validateImageFormats(const QList<QUrl>& urls)
{
    QString reference;
    for (const QUrl& url : urls) {
        const auto source = sourceOf(url);
        const QString type = source ? source->typeIdentifier() : QString();
        if (reference.isEmpty()) {
            reference = type;
            continue;
        }
        if (type != reference) {
            showAlertDifferentFileFormats();
            return false;
        }
    }
    return true;
}

bool QXVtrValidateURLs::validateImageSizes(const QList<QUrl>& urls)
{
    const int at = firstDifferent<QSize>(urls, storedSize);
    if (at < 0)
        return true;
    showAlertDifferentImage(at + 1, QSizeF(storedSize(urls.first())), QSizeF(storedSize(urls[at])));
    return false;
}

bool QXVtrValidateURLs::validateImageOrientations(const QList<QUrl>& urls)
{
    if (firstDifferent<int>(urls, [](const QUrl& url) { return orientationForImageSource(sourceOf(url)); }) < 0)
        return true;
    showAlertDifferentImageOrientation();
    return false;
}

bool QXVtrValidateURLs::validateBitsPerComponent(const QList<QUrl>& urls)
{
    // The desktop decoder does not tell every format's depth (TIFF here): the engine's
    // header read answers then.
    const auto depthOf = [](const QUrl& url) {
        const int depth = bitsPerComponentForImageSource(sourceOf(url));
        return depth > 0 ? depth : QXImageUtils::colorDepthAtPath(url.toLocalFile());
    };
    if (firstDifferent<int>(urls, depthOf) < 0)
        return true;
    showAlertDifferentBitsPerChannel();
    return false;
}

int QXVtrValidateURLs::orientationForImageSource(const std::shared_ptr<QXImageSource>& source)
{
    const auto properties = source ? source->properties() : std::nullopt;
    bool ok = false;
    const int orientation = properties ? properties->value(qximageproperty::Orientation).toInt(&ok) : 0;
    return ok && orientation > 0 ? orientation : 1;
}

int QXVtrValidateURLs::bitsPerComponentForImageSource(const std::shared_ptr<QXImageSource>& source)
{
    const auto properties = source ? source->properties() : std::nullopt;
    return properties ? properties->value(qximageproperty::Depth).toInt() : 0;
}

QString QXVtrValidateURLs::applicationName()
{
    return QXServiceUtils::applicationName();
}

void QXVtrValidateURLs::showAlertFileCouldNotBeOpened(const QUrl& url)
{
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
    QMessageBox box(QMessageBox::Warning, QString(), messageText, QMessageBox::NoButton, QApplication::activeWindow());
    box.setInformativeText(informativeText);
    box.addButton(QXSLocalization::localizedStringForKey(QStringLiteral("OK"), QStringLiteral("Title for OK button")),
        QMessageBox::AcceptRole);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
