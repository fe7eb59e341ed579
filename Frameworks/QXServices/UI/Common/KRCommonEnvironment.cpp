#include "Frameworks/QXServices/UI/Common/KRCommonEnvironment.h"

#include <QFileInfo>
#include <QImageReader>

QStringList KRCommonEnvironment::allowedExtensionsForDocumentType(const QString& typeName) const
{
    Q_UNUSED(typeName);
    QStringList extensions;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        extensions << QString::fromLatin1(format);
    return extensions;
}

bool KRCommonEnvironment::validateURLs(const QList<QUrl>& urls, QWidget*)
{
    for (const QUrl& url : urls)
        if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isReadable())
            return false;
    return !urls.isEmpty();
}

namespace {
std::shared_ptr<KRCommonEnvironment>& installed()
{
    static std::shared_ptr<KRCommonEnvironment> environment = std::make_shared<KRCommonEnvironment>();
    return environment;
}
} // namespace

KRCommonEnvironment& KRCommonEnvironment::current()
{
    return *installed();
}

void KRCommonEnvironment::install(std::shared_ptr<KRCommonEnvironment> environment)
{
    installed() = environment ? std::move(environment) : std::make_shared<KRCommonEnvironment>();
}
