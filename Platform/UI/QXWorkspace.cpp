#include "Platform/UI/QXWorkspace.h"

#include <QDesktopServices>
#include <QUrl>

#include <atomic>

namespace {
std::atomic<int> reduceOverride { -1 };
}

bool QXWorkspace::accessibilityDisplayShouldReduceTransparency()
{
    const int value = reduceOverride.load();
    if (value >= 0)
        return value == 1;
    return qEnvironmentVariable("ZEVRANE_REDUCE_TRANSPARENCY") == QLatin1String("1");
}

void QXWorkspace::setReduceTransparencyOverride(int value)
{
    reduceOverride = value;
}

bool QXWorkspace::openLink(const QString& link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    // Only links a browser or mail program handles; never run local programs or scripts.
    static const QStringList allowed { "http", "https", "mailto" };
    if (!allowed.contains(url.scheme().toLower()))
        return false;
    return QDesktopServices::openUrl(url);
}
